// --out FILE.y4m: the YUV4MPEG2 stream molvane-render writes, parsed here (its header,
// every frame's mark and planes), each frame the reference conversion of the frame the
// same render writes uncompressed into an AVI, byte for byte; and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avi_reader.h"
#include "com_test.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"
#include "y4m_header.h"
#include "yuv_conversion.h"

namespace molvane::testing {
namespace {

using render::Utf8;
namespace yuv = render::yuv;

// One parsed stream. ParseY4m fills it as it reads, so after a failure it can hold the header and
// the frames that came before the bad one.
struct Y4mStream {
  std::string header;  // the first line, '\n' included
  // Each entry holds one frame's planes without the mark, so it compares directly with what
  // ConvertFrame writes.
  std::vector<std::vector<std::uint8_t>> frames;
};

// The stream's frames of the given size: false at anything but a frame mark and whole planes.
::testing::AssertionResult ParseY4m(const std::vector<std::uint8_t>& bytes, int width, int height,
                                    Y4mStream* stream) {
  // The string is built from the whole range, so zero bytes in the planes do not end it and
  // offsets in text and bytes agree.
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return ::testing::AssertionFailure() << "no header line";
  stream->header = text.substr(0, newline + 1);
  const std::string mark = yuv::kY4mFrameMark;
  // Half as much again as the pixel count, since U and V each have a quarter of the samples: 320 x
  // 240 gives 76800 + 2 * 19200 = 115200.
  const std::size_t planes = yuv::PlanesBytes(width, height);
  // Only a stream ending exactly after a frame leaves the loop normally; leftover bytes start
  // another round and fail there. A header alone succeeds with no frames, so the caller must check
  // the count.
  for (std::size_t at = newline + 1; at < bytes.size(); at += mark.size() + planes) {
    // Near the end compare sees only the bytes that are left, so a mark cut short counts as a
    // mismatch.
    if (text.compare(at, mark.size(), mark) != 0)
      return ::testing::AssertionFailure() << "no frame mark at byte " << at;
    // Must come before the copy below, whose iterators would otherwise run past the end of bytes.
    if (at + mark.size() + planes > bytes.size())
      return ::testing::AssertionFailure() << "frame " << stream->frames.size() << " is cut short";
    stream->frames.emplace_back(bytes.begin() + at + mark.size(), bytes.begin() + at + mark.size() + planes);
  }
  return ::testing::AssertionSuccess();
}

class YuvOutput : public ComTest {
 protected:
  TemporaryFolder folder_;
};

// Runs the tool twice with the same options, to an AVI and to a stream, so the AVI's raw frames
// can be converted here and compared with the stream's.
TEST_F(YuvOutput, EveryFrameIsTheReferenceConversionOfTheVideosFrame) {
  const struct {
    const wchar_t* options;
    int width, height, bitCount;
    long long interval;
    yuv::Matrix matrix;
  } cases[] = {
      {L"", 320, 240, 24, 400000, yuv::Matrix::Bt601},
      {L" --size 322x182 --format rgb32 --fps 29.97 --kind fade-through-black", 322, 182, 32, 333667,
       yuv::Matrix::Bt601},  // rows of RGB24 padded, a width the vectors do not divide
      {L" --size 1280x720 --duration 0.2 --fps 30", 1280, 720, 24, 333333, yuv::Matrix::Bt709},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.options));
    const std::wstring avi = folder_.File(L"frames.avi"), stream = folder_.File(L"frames.y4m");
    const RunResult uncompressed =
        RunTool(L"--codec uncompressed --out " + Quoted(avi) + entry.options, folder_);
    ASSERT_EQ(uncompressed.exitCode, 0u) << uncompressed.output;
    const RunResult run = RunTool(L"--out " + Quoted(stream) + entry.options, folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find(std::string("(") + std::to_string(entry.width) + " x " +
                              std::to_string(entry.height) + ", YUV4MPEG2, 4:2:0 " +
                              (entry.matrix == yuv::Matrix::Bt709 ? "BT.709" : "BT.601") + " limited range)"),
              std::string::npos)
        << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(Utf8(stream), &bytes));
    Y4mStream parsed;
    ASSERT_TRUE(ParseY4m(bytes, entry.width, entry.height, &parsed));
    EXPECT_EQ(parsed.header, yuv::Y4mHeader(entry.width, entry.height, entry.interval, entry.matrix));
    EXPECT_NE(parsed.header.find(" XCOLORRANGE=LIMITED "), std::string::npos);
    // The loop below indexes both lists by one counter, so the counts must agree first; more than
    // one frame makes sure the step from frame to frame is exercised.
    ASSERT_EQ(parsed.frames.size(), file.frames.size());
    ASSERT_GT(parsed.frames.size(), 1u);
    const std::size_t bytesPerPixel = std::size_t(entry.bitCount) / 8;
    // The stride rounds a row up to a multiple of four bytes: 322 pixels of 3 bytes are 966 bytes
    // and take 968.
    const yuv::FrameLayout layout = {entry.width, entry.height, int(bytesPerPixel),
                                     (std::size_t(entry.width) * bytesPerPixel + 3) / 4 * 4};
    std::vector<std::uint8_t> wanted(yuv::PlanesBytes(entry.width, entry.height));
    for (std::size_t index = 0; index < parsed.frames.size(); ++index) {
      // ConvertFrame gets a bare pointer and no length, so the size is checked before it reads.
      ASSERT_EQ(file.frames[index].size(), layout.stride * entry.height);
      yuv::ConvertFrame(yuv::kReferenceConverter, file.frames[index].data(), layout, entry.matrix,
                        wanted.data());
      EXPECT_TRUE(parsed.frames[index] == wanted) << "frame " << index;
    }
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
    // Every case uses the same two names; deleting them keeps a later case from reading an earlier
    // one's output.
    DeleteFileW(avi.c_str());
    DeleteFileW(stream.c_str());
  }
}

// What a stream cannot be is refused in one line before anything is written; a run that
// fails leaves no stream behind.
TEST_F(YuvOutput, RefusalsAndFailuresLeaveNothing) {
  const std::wstring stream = folder_.File(L"show.y4m");
  // Exit code 2 goes with arguments refused as given, 1 with a run that fails on a picture that
  // does not exist.
  const struct {
    std::wstring arguments;
    DWORD exitCode;
    std::string message;
  } cases[] = {
      {L"--size 321x240 --out " + Quoted(stream), 2,
       "--out '" + Utf8(stream) + "' writes 4:2:0 video, whose sides are even: --size 321x240 is not"},
      {L"--size 320x181 --out -", 2,
       "--out '-' writes 4:2:0 video, whose sides are even: --size 320x181 is not"},
      {L"--graph --out -", 2, "--graph prints to standard output, which --out - fills with the video"},
      {L"--out " + Quoted(folder_.File(L"show.mp4")), 2,
       "--out '" + Utf8(folder_.File(L"show.mp4")) + "' does not end in .avi or .y4m, and is not -"},
      {Quoted(folder_.File(L"missing.png")) + L" " + Quoted(folder_.File(L"missing.png")) + L" --out " +
           Quoted(stream),
       1, "missing.png' does not exist"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.message);
    const RunResult run = RunTool(entry.arguments, folder_);
    EXPECT_EQ(run.exitCode, entry.exitCode) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    // The first newline must be the last byte. Empty output would pass here, as npos equals 0 - 1,
    // but fails the message check above.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_TRUE(folder_.List().empty()) << "nothing written";
  }
}

}  // namespace
}  // namespace molvane::testing
