// molvane-render run as a user runs it, with the real Molvane filter: every frame of the
// .avi checked against the composition computed here, PNG outputs decoded back, and
// each bad input giving one clear line, a failing exit and no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "avi_reader.h"
#include "com_test.h"
#include "molvane.h"
#include "png_writer.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"

namespace molvane::testing {
namespace {

using render::Bitmap;
using render::Utf8;

// Each test gets a new temporary folder holding the two input pictures. Tests run the tool as a
// separate process and judge it by its exit code, its output text and the files it leaves in that
// folder.
class RenderTool : public ComTest {
 protected:
  // The base set-up comes first because the pictures are encoded through WIC, which needs COM. A
  // failed ASSERT here makes GoogleTest skip the test body, so no test runs without its inputs.
  void SetUp() override {
    ComTest::SetUp();
    fromPath_ = folder_.File(L"from.png");
    toPath_ = folder_.File(L"to.png");
    ASSERT_EQ(EncodePicture(fromPath_, GUID_ContainerFormatPng, Picture(0)), S_OK);
    ASSERT_EQ(EncodePicture(toPath_, GUID_ContainerFormatPng, Picture(1)), S_OK);
  }
  // The order matters: the first path is the picture the transition starts from, the second the
  // one it ends on. Quoting keeps a path with spaces as one argument.
  std::wstring Pictures() const { return Quoted(fromPath_) + L" " + Quoted(toPath_); }
  // The index is padded to four digits, so 7 gives /frame-0007.png, the naming the tool uses for
  // its frames.
  static std::wstring RenderedFrame(const std::wstring& folder, int index) {
    wchar_t name[32];
    swprintf(name, 32, L"/frame-%04d.png", index);
    return folder + name;
  }

  TemporaryFolder folder_;
  std::wstring fromPath_, toPath_;
};

// Bytes are compared exactly, which needs uncompressed RGB24 and --percent-steps: the tool's
// default smooth blend gives other values than whole percents do.
TEST_F(RenderTool, EveryAviFrameIsTheComposition) {
  // Times are in units of 100 ns. 0.2 s / 0.04 s is 5 intervals, and the frame at the end of the
  // last one makes 6.
  constexpr long long kDuration = 2000000, kInterval = 400000;  // 0.2 s at 40 ms: 6 frames
  // An uncompressed AVI frame holds its rows from the bottom up, so the pictures are turned over
  // once here instead of turning over every frame.
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  // The order is significant: the index of a name is also the kind number handed to ExpectedFrame,
  // which makes dissolve 1, the value other tests pass as a literal.
  const char* kinds[] = {"fade-through-black", "dissolve", "cut", "black"};
  // The first four kinds, whose frames ExpectedFrame knows.
  for (int kind = 0; kind < static_cast<int>(std::size(kinds)); ++kind) {
    SCOPED_TRACE(kinds[kind]);
    const std::wstring avi = folder_.File(L"transition.avi");
    const RunResult run =
        RunTool(Pictures() + L" --codec rgb24 --percent-steps --duration 0.2 --interval 0.04 --kind " +
                    render::Wide(kinds[kind]) + L" --out " + Quoted(avi),
                folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, 320u);
    EXPECT_EQ(file.height, 240u);
    EXPECT_EQ(file.bitCount, 24);
    // A positive height in the bitmap header means the rows are stored bottom first, which the
    // comparison of whole frames below relies on.
    EXPECT_EQ(file.formatHeight, 240) << "bottom-up";
    EXPECT_EQ(file.totalFrames, 6u);
    EXPECT_EQ(file.microSecondsPerFrame, 40000u);
    // Checked with ASSERT because the next line divides by it. One frame each 0.04 s is a rate of
    // 25.
    ASSERT_NE(file.scale, 0u);
    EXPECT_DOUBLE_EQ(double(file.rate) / file.scale, 25.0);
    ASSERT_EQ(file.frames.size(), 6u);
    for (int n = 0; n < 6; ++n) {
      // Frame n is composed for the time (n + 1) * kInterval: frame 0 for 400000, 20 percent of
      // the way, frame 4 for the full 2000000, and frame 5 for a time past the end. EXPECT_TRUE on
      // the comparison keeps a mismatch from printing two buffers of 230400 bytes.
      EXPECT_TRUE(file.frames[n] == ExpectedFrame(kind, from, to, (n + 1) * kInterval, kDuration))
          << "frame " << n;
    }
    // The next kind writes to the same path, and a file left here could be read as its result.
    DeleteFileW(avi.c_str());
  }
}

// --start and --stop seek the graph: only the frames of that part reach the PNGs and the
// video, whose first frame is the one at --start, in either codec.
TEST_F(RenderTool, ARangeRendersOnlyItsFrames) {
  // The command line gives no --duration, so kDuration has to match the tool's default of one
  // second. Both ends of the range count: 0.40, 0.44 and so on to 0.60.
  constexpr long long kStart = 4000000, kInterval = 400000, kDuration = 10000000;  // 0.40 to 0.60 s: 6 frames
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  for (const wchar_t* codec : {L"rgb24", L"mjpeg"}) {
    SCOPED_TRACE(Utf8(codec));
    const std::wstring frames = Slashed(folder_.File(L"range")), avi = folder_.File(L"range.avi"),
                       sheet = folder_.File(L"range.png");
    // Both codecs write to the same three outputs, so the second pass needs --overwrite to replace
    // what the first one left.
    const RunResult run = RunTool(Pictures() + L" --percent-steps --start 0.4 --stop 0.6 --codec " + codec +
                                      L" --out " + Quoted(avi) + L" --frames " + Quoted(frames) +
                                      L" --sheet " + Quoted(sheet) + L" --overwrite",
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("rendered 6 frames"), std::string::npos) << run.output;
    // The loop goes one past the last frame: files 0 to 5 must exist and number 6 must not, which
    // also shows that numbering restarts at 0 for a range.
    for (int n = 0; n < 7; ++n) {
      wchar_t name[32];
      swprintf(name, 32, L"/frame-%04d.png", n);
      EXPECT_EQ(GetFileAttributesW((frames + name).c_str()) != INVALID_FILE_ATTRIBUTES, n < 6) << n;
    }
    Bitmap decoded;
    ASSERT_EQ(DecodePicture(sheet, &decoded), S_OK);
    // Each thumbnail is 160 wide with a gap of 6 after it, and one more gap leads the row: 6 * 166
    // + 6 = 1002.
    EXPECT_EQ(decoded.width, 6 * (160 + 6) + 6) << "every frame of the part on the sheet";
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.totalFrames, 6u);
    EXPECT_EQ(file.length, 6u);
    ASSERT_EQ(file.frames.size(), 6u);
    // A compression of 0 is plain RGB. JPEG loses detail, so its frames cannot equal the computed
    // ones.
    if (file.compression != 0) continue;  // Motion-JPEG: the count is what can be compared exactly
    for (int n = 0; n < 6; ++n) {
      // The filter still measures progress over the whole transition, not over the range: frame 0
      // is expected at 4400000 of 10000000, which is 44 percent.
      EXPECT_TRUE(file.frames[n] == ExpectedFrame(1, from, to, kStart + (n + 1) * kInterval, kDuration))
          << "frame " << n << " is the one at " << (kStart + n * kInterval) / 10000 << " ms";
    }
  }
}

// No --out is given: frames, sheet and the --graph listing have to work without a video.
TEST_F(RenderTool, FramesAndSheetArePngsOfTheRightSize) {
  const std::wstring frames = Slashed(folder_.File(L"frames")), sheet = folder_.File(L"sheet.png");
  const RunResult run = RunTool(Pictures() + L" --percent-steps --duration 0.2 --frames " + Quoted(frames) +
                                    L" --sheet " + Quoted(sheet) + L" --graph",
                                folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("filter \"Molvane\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"A Transition Stream!\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("frames: " + Utf8(frames) + "/frame-0000.png"), std::string::npos)
      << "the folder as it was given, with its own separator: " << run.output;
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  for (int n = 0; n < 6; ++n) {
    Bitmap decoded;
    // A fixed "000" before the number is enough, as n stays below 10.
    const std::wstring name = L"frame-000" + std::to_wstring(n) + L".png";
    ASSERT_EQ(DecodePicture(frames + L"\\" + name, &decoded), S_OK) << Utf8(name);
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 240);
    // PNG pixels decode from the top row down, so they are turned over to match ExpectedFrame.
    // Kind 1 is the dissolve, which the tool uses when no --kind is given.
    EXPECT_TRUE(BottomUp(decoded) == ExpectedFrame(1, from, to, (n + 1) * 400000LL, 2000000)) << Utf8(name);
  }
  Bitmap decoded;
  ASSERT_EQ(DecodePicture(sheet, &decoded), S_OK);
  EXPECT_EQ(decoded.width, 6 * (160 + 6) + 6);
  // One row of the sheet is a thumbnail 120 high, 20 below it and a gap of 6, and a further gap
  // completes the edge: 146 + 6 = 152.
  EXPECT_EQ(decoded.height, 1 * (120 + 20 + 6) + 6);
}

TEST_F(RenderTool, SizeFormatAndRateReachTheAvi) {
  // White stretched over the frame, dissolving into itself: the smooth blend the tool
  // asks for keeps it white; whole percents give 254 on most frames.
  Bitmap white(320, 240);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  const std::wstring whitePath = folder_.File(L"white.png"), avi = folder_.File(L"wide.avi");
  ASSERT_EQ(EncodePicture(whitePath, GUID_ContainerFormatPng, white), S_OK);
  // A second at 30 fps holds 30 whole intervals and so 31 frames; at 29.97 fps only 29 whole
  // intervals fit, giving 30. The microseconds drop their fraction: 1 / 29.97 s is 33366.7,
  // expected as 33366.
  const struct {
    const wchar_t* options;
    std::uint32_t width, height;
    std::uint16_t bitCount;
    std::uint32_t frames, microSeconds;
    bool allWhite;
    const char* summary;  // the format as the summary and the video line state it
    const char* video;
  } cases[] = {
      {L" --size 640x360 --format rgb32 --fps 30", 640, 360, 32, 31, 33333, true, "at 640 x 360 RGB32",
       "(640 x 360, uncompressed RGB32)"},
      {L" --size 321x241 --fps 29.97 --percent-steps", 321, 241, 24, 30, 33366, false, "at 321 x 241 RGB24",
       "(321 x 241, uncompressed RGB24)"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.options));
    // The same picture is both ends of the transition, so a byte that is not white comes from the
    // blend or the scaling and not from the content.
    const RunResult run = RunTool(Quoted(whitePath) + L" " + Quoted(whitePath) +
                                      L" --fit stretch --duration 1 --codec uncompressed" + entry.options +
                                      L" --out " + Quoted(avi),
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find(entry.summary), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(entry.video), std::string::npos) << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, entry.width);
    EXPECT_EQ(file.height, entry.height);
    EXPECT_EQ(file.formatHeight, static_cast<std::int32_t>(entry.height)) << "bottom-up";
    EXPECT_EQ(file.bitCount, entry.bitCount);
    EXPECT_EQ(file.totalFrames, entry.frames);
    EXPECT_EQ(file.microSecondsPerFrame, entry.microSeconds);
    // Rows are rounded up to a multiple of four bytes. At 321 pixels of 24 bits, (7704 + 31) / 32
    // * 4 = 964, one more than the 963 bytes of pixels; at 640 pixels of 32 bits the row is 2560
    // with nothing added.
    const std::size_t stride = (entry.width * entry.bitCount + 31) / 32 * 4;
    ASSERT_EQ(file.frames.size(), entry.frames);
    int notWhite = 0;
    for (const std::vector<std::uint8_t>& frame : file.frames) {
      ASSERT_EQ(frame.size(), stride * entry.height);
      for (std::uint32_t y = 0; y < entry.height; ++y) {
        const std::uint8_t* row = frame.data() + y * stride;
        bool white = true;
        // Stops at the last byte of pixel data, so the padding byte of the 321-wide rows is not
        // judged.
        for (std::uint32_t x = 0; x < entry.width * entry.bitCount / 8; ++x) {
          // The fourth byte of RGB32 is unused: the pictures leave it 0.
          const std::uint8_t wanted = entry.bitCount == 32 && x % 4 == 3 ? 0 : 255;
          // One step below white is tolerated here and counted further down. For the unused byte,
          // wanted is promoted to int and wanted - 1 is -1, which no byte equals, so only 0
          // passes.
          if (row[x] != wanted && row[x] != wanted - 1) {
            ADD_FAILURE() << "byte " << x << " of row " << y << " is " << int(row[x]);
            // Leaves the whole test at the first bad byte, since a wrong picture would otherwise
            // report hundreds of thousands of failures.
            return;
          }
          white = white && row[x] == wanted;
        }
        if (!white) {
          // A frame is counted once, at its first row that is not fully white, and the rest of it
          // is skipped.
          ++notWhite;
          break;
        }
      }
    }
    // This works in both directions: the smooth blend must give no frame with a 254, and
    // --percent-steps must give at least one, which proves that the option reached the filter.
    EXPECT_EQ(notWhite == 0, entry.allWhite) << notWhite << " frames not white";
    DeleteFileW(avi.c_str());
  }
}

// Motion-JPEG at the frames' size and rate, whatever --format the filter composes in:
// each frame a JPEG of that size, white pictures staying white within JPEG's error.
TEST_F(RenderTool, MotionJpegTakesTheSizeAndRate) {
  Bitmap white(320, 240);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  const std::wstring whitePath = folder_.File(L"white.png"), avi = folder_.File(L"small.avi");
  ASSERT_EQ(EncodePicture(whitePath, GUID_ContainerFormatPng, white), S_OK);
  // Without --fps the interval is 0.04 s, so a second gives 25 + 1 = 26 frames. The sizes include
  // an odd one and a single pixel, neither of which fills whole JPEG blocks.
  const struct {
    const wchar_t* options;
    int width, height;
    std::uint32_t frames, microSeconds;
  } cases[] = {
      {L" --size 640x360 --format rgb32 --fps 30", 640, 360, 31, 33333},
      {L" --size 321x241 --format rgb24", 321, 241, 26, 40000},
      {L" --size 1x1", 1, 1, 26, 40000},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.options));
    const RunResult run =
        RunTool(Quoted(whitePath) + L" " + Quoted(whitePath) + L" --fit stretch --duration 1" +
                    entry.options + L" --out " + Quoted(avi),
                folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    // No case passes --quality or --codec, so this also pins the defaults, Motion-JPEG at quality
    // 90.
    EXPECT_NE(run.output.find("(" + std::to_string(entry.width) + " x " + std::to_string(entry.height) +
                              ", Motion-JPEG, quality 90)"),
              std::string::npos)
        << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    // The four letters are read as a little-endian number, so M (4D) is the lowest byte and G (47)
    // the highest.
    EXPECT_EQ(file.compression, 0x47504A4Du) << "MJPG";
    EXPECT_EQ(file.width, static_cast<std::uint32_t>(entry.width));
    EXPECT_EQ(file.formatWidth, entry.width);
    EXPECT_EQ(file.formatHeight, entry.height);
    EXPECT_EQ(file.totalFrames, entry.frames);
    EXPECT_EQ(file.microSecondsPerFrame, entry.microSeconds);
    ASSERT_EQ(file.frames.size(), entry.frames);
    // The last frame decoded back: a JPEG of the frame's size, white.
    const std::wstring jpeg = folder_.File(L"last.jpg");
    // The bytes of the frame are written out unchanged, because a Motion-JPEG frame is expected to
    // be a complete JPEG that an ordinary decoder opens by itself.
    HANDLE out = CreateFileW(jpeg.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, file.frames.back().data(), static_cast<DWORD>(file.frames.back().size()), &written,
              nullptr);
    CloseHandle(out);
    Bitmap decoded;
    ASSERT_EQ(DecodePicture(jpeg, &decoded), S_OK);
    EXPECT_EQ(decoded.width, entry.width);
    EXPECT_EQ(decoded.height, entry.height);
    // The darkest byte of the picture decides, so a single dark edge or block fails the test.
    EXPECT_GE(*std::min_element(decoded.pixels.begin(), decoded.pixels.end()), 250);
    DeleteFileW(jpeg.c_str());
    DeleteFileW(avi.c_str());
  }
}

// --quality reaches every frame: the video grows with it, and the summary names it.
TEST_F(RenderTool, TheVideoGrowsWithTheQuality) {
  const std::wstring avi = folder_.File(L"quality.avi");
  // Starts at 0, so the lowest quality only has to give some bytes; each later one is held against
  // the one before it.
  std::size_t previousBytes = 0;
  for (const int quality : {10, 50, 90, 100}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const RunResult run = RunTool(
        Pictures() + L" --duration 0.2 --quality " + std::to_wstring(quality) + L" --out " + Quoted(avi),
        folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("Motion-JPEG, quality " + std::to_string(quality) + ")"), std::string::npos)
        << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    ASSERT_EQ(file.frames.size(), 6u);
    std::size_t bytes = 0;
    // Only the frame data is added up. The size of the whole file would include headers and index,
    // which do not change with the quality.
    for (const std::vector<std::uint8_t>& frame : file.frames) bytes += frame.size();
    // If one quality gave 1000 bytes, the next has to give more than 1100. The margin tells a real
    // effect of the option from small variations.
    EXPECT_GT(bytes, previousBytes + previousBytes / 10) << "at least a tenth more than the quality before";
    previousBytes = bytes;
    DeleteFileW(avi.c_str());
  }
}

// The AVI Mux buffers 32 frames in one block: at 4096 x 4096 a 32-bit tool has room for
// them only with its whole address space and a tight bound on a Motion-JPEG frame.
TEST_F(RenderTool, FramesOf4096By4096RenderInEitherCodec) {
  constexpr std::uint32_t kSide = 4096;
  const std::wstring avi = folder_.File(L"large.avi");
  for (const wchar_t* codec : {L"mjpeg", L"uncompressed"}) {
    SCOPED_TRACE(Utf8(codec));
    // A duration of 0.08 s gives frames at 0, 0.04 and 0.08: three are enough, since it is the
    // buffers set up for the run that need the memory.
    const RunResult run = RunTool(Pictures() + L" --size 4096x4096 --duration 0.08 --codec " +
                                      std::wstring(codec) + L" --out " + Quoted(avi),
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, kSide);
    EXPECT_EQ(file.height, kSide);
    ASSERT_EQ(file.frames.size(), 3u);
    // Converting one side to std::wstring makes this compare the text; two bare pointers would
    // compare addresses.
    if (codec == std::wstring(L"uncompressed")) {
      // 4096 * 3 = 12288 is already a multiple of four, so the rows have no padding and a frame is
      // exactly 50331648 bytes.
      for (const std::vector<std::uint8_t>& frame : file.frames) EXPECT_EQ(frame.size(), kSide * kSide * 3);
    } else {
      const std::wstring jpeg = folder_.File(L"last.jpg");
      ASSERT_EQ(render::WriteWholeFile(jpeg, file.frames.back()), S_OK);
      Bitmap decoded;
      ASSERT_EQ(DecodePicture(jpeg, &decoded), S_OK);
      EXPECT_EQ(decoded.width, int(kSide));
      EXPECT_EQ(decoded.height, int(kSide));
      DeleteFileW(jpeg.c_str());
    }
    DeleteFileW(avi.c_str());
  }
}

// What cannot fit is refused before anything is written, in one line naming a size of the
// same proportions that renders: the AVI Mux takes no block of 2 GiB for the 32 frames it
// buffers (2 GiB exactly for RGB32 at 4096 x 4096), and a 32-bit process has one of about
// 1.9 GiB at most.
TEST_F(RenderTool, FramesThatCannotFitAreRefusedWithASizeThatDoes) {
  const std::wstring avi = folder_.File(L"large.avi");
  // The pointer size of the test itself decides which limits to expect, so the test and the tool
  // have to be built for the same width.
  const bool wide = sizeof(void*) == 8;
  // The first size is 4096 * 4096 * 4 = 64 MiB a frame, and 32 of those are exactly 2 GiB, refused
  // at either width. The second is 4608 * 4608 * 3, about 61 MiB a frame and 1.9 GiB for 32: under
  // the limit of the AVI Mux but too much for a 32-bit address space, so a 64-bit run skips it.
  const struct {
    bool refusedIn64Bits;
    const wchar_t* options;
    std::string message;
  } cases[] = {
      {true, L" --size 4096x4096 --format rgb32 --codec uncompressed",
       "4096 x 4096 RGB32 frames are too large for the AVI Mux, which buffers 32 frames in one block of less "
       "than 2 GiB (2.0 GiB at this size): choose a --size of at most "},
      {false, L" --size 4608x4608",
       "4608 x 4608 RGB24 frames do not fit in the address space of this 32-bit process (the AVI Mux buffers "
       "32 frames in one block of 1.9 GiB, beside 9 frames of 61 MiB the run holds): choose a --size of at "
       "most "},
  };
  for (const auto& entry : cases) {
    if (wide && !entry.refusedIn64Bits) continue;
    SCOPED_TRACE(Utf8(entry.options));
    const std::wstring options = entry.options + std::wstring(L" --duration 0.08 --out ") + Quoted(avi);
    RunResult run = RunTool(Pictures() + options, folder_);
    EXPECT_EQ(run.exitCode, 1u);
    // Found at position 0 means that the output begins with the message, with nothing printed
    // before it.
    EXPECT_EQ(run.output.find("molvane-render: " + entry.message), 0u) << run.output;
    // The first newline has to be the last character. Empty output would pass as well, because
    // npos equals size() - 1 there, so the check of the message above is needed with it.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_FALSE(FileExists(avi));
    int width = 0, height = 0;
    const std::size_t at = run.output.find("at most ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // The 8 skips the length of "at most ", which leaves sscanf at the size itself, such as
    // 4000x4000.
    ASSERT_EQ(std::sscanf(run.output.c_str() + at + 8, "%dx%d", &width, &height), 2) << run.output;
    EXPECT_EQ(width, height) << "the same proportions";
    // The bounds keep the advice useful: a tiny size would render too, but the suggestion has to
    // stay close to what was asked.
    EXPECT_GE(width, 3584);
    EXPECT_LT(width, 4608);

    // The suggested size is appended after the refused one and has to win, as the dimensions read
    // back below confirm. This run shows that the advice in the message really renders.
    run =
        RunTool(Pictures() + options + L" --size " + std::to_wstring(width) + L"x" + std::to_wstring(height),
                folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, std::uint32_t(width));
    EXPECT_EQ(file.height, std::uint32_t(height));
    EXPECT_EQ(file.frames.size(), 3u);
    DeleteFileW(avi.c_str());
  }
}

// With no pictures and no settings the tool has to fall back on its own. Comparing the first and
// last frame catches a video that stands still.
TEST_F(RenderTool, BuiltInPicturesNeedNoInput) {
  const std::wstring avi = folder_.File(L"demo.avi");
  const RunResult run = RunTool(L"--out " + Quoted(avi), folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  AviFile file;
  ASSERT_TRUE(ReadAvi(avi, &file));
  EXPECT_EQ(file.frames.size(), 26u) << "one second at 40 ms";
  EXPECT_TRUE(file.frames.front() != file.frames.back()) << "the transition moves";
}

TEST_F(RenderTool, BadInputGivesOneClearLineAndNoFile) {
  // The name says PNG but the content is five bytes of text, so the refusal has to come from
  // decoding the file and not from its extension.
  const std::wstring text = folder_.File(L"notes.png");
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "hello", 5, &written, nullptr);
  CloseHandle(file);
  const std::wstring avi = folder_.File(L"out.avi");
  const std::wstring out = L" --out " + Quoted(avi);
  // Messages are matched as fragments. The sizes in them follow from the arguments: 10 s at 1 ms
  // is 10001 frames of 230400 bytes, about 2.1 GiB, and 14 s at 25 fps is 351 frames of 8294400
  // bytes, about 2.7 GiB. The --sheet case names an input picture as its output and must be
  // stopped before that picture is overwritten.
  const struct {
    std::wstring arguments;
    std::string message;
  } cases[] = {
      {Quoted(Slashed(folder_.File(L"missing.png"))) + L" " + Quoted(toPath_) + out,
       Utf8(Slashed(folder_.File(L"missing.png"))) + "' does not exist"},
      {Quoted(text) + L" " + Quoted(toPath_) + out, "notes.png' is not in a format Windows can decode"},
      {Pictures() + L" --out " + Quoted(folder_.File(L"no-folder\\out.avi")), "cannot write"},
      {Pictures() + L" --duration -1" + out, "the filter refused --duration -1"},
      {Pictures() + L" --interval 0" + out, "the filter refused --interval 0"},
      {Pictures() + L" --interval 20" + out, "the filter refused --interval 20"},
      {Pictures() + L" --kind wipe" + out, "--kind 'wipe' is not"},
      {Pictures() + L" --kind 7" + out, "--kind '7' is not"},
      {Pictures() + L" --interval 0.0015" + out, "--interval '0.0015' is not a whole number of milliseconds"},
      {Pictures() + L" --sheet " + Quoted(fromPath_) + out, "is the picture"},
      {Pictures() + L" --codec rgb24 --duration 10 --interval 0.001" + out,
       "the video would be about 2.1 GiB (10001 frames), more than the 2 GiB an AVI file holds"},
      {Pictures() + L" --size 0x240" + out, "the filter refused --size 0x240"},
      {Pictures() + L" --size 8193x8193 --format rgb32" + out,
       "the filter refused --size 8193x8193 --format rgb32"},
      {Pictures() + L" --size 640" + out, "--size '640' is not WIDTHxHEIGHT"},
      {Pictures() + L" --format rgb16" + out, "--format 'rgb16' is not rgb24 or rgb32"},
      {Pictures() + L" --fps 0.05" + out, "the filter refused --fps 0.05"},
      {Pictures() + L" --fps 30 --interval 0.04" + out, "--fps and --interval"},
      {Pictures() + L" --format rgb32 --codec rgb24" + out, "--codec rgb24 writes RGB24 frames"},
      // 1001 frames of 6 MB: the size decides, and no frame is composed before the refusal.
      {Pictures() + L" --size 1920x1080 --codec uncompressed --duration 10 --interval 0.01" + out,
       "the video would be about 5.8 GiB (1001 frames), more than the 2 GiB an AVI file holds: shorten "
       "--duration, lengthen --interval, choose a smaller --size or use --codec mjpeg"},
      {Pictures() + L" --size 1920x1080 --format rgb32 --codec uncompressed --duration 14 --fps 25" + out,
       "the video would be about 2.7 GiB (351 frames)"},
  };
  for (const auto& entry : cases) {
    const RunResult run = RunTool(entry.arguments, folder_);
    SCOPED_TRACE(entry.message);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(run.output.find("molvane-render: "), 0u) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_FALSE(FileExists(avi));
    // A refused run must also leave no half-written temporary beside the outputs.
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
  // Checked after all the cases, because one of them named this picture as the sheet to write.
  Bitmap from;
  ASSERT_EQ(DecodePicture(fromPath_, &from), S_OK) << "the input is left as it was";
  EXPECT_EQ(from.pixels, Picture(0).pixels);
}

// A .molvane file in place of pictures and options: its pictures (beside it) and
// settings are rendered, an option given on the command line wins over the file's, and
// a bad file is named with its line.
TEST_F(RenderTool, AShowFileGivesThePicturesAndTheSettingsTheCommandLineLeavesOut) {
  constexpr long long kDuration = 2000000, kInterval = 400000;  // 0.2 s at 40 ms: 6 frames
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  const std::wstring show = folder_.File(L"show.molvane");
  // The picture names are relative and resolve against the folder of the show file. "smooth = no"
  // does here what --percent-steps does on the command line, without which the frames would not
  // equal ExpectedFrame.
  const std::string text =
      "# the fixture pictures, beside this file\nfrom = from.png\nto = to.png\nkind = cut\nduration = 0.2\n"
      "interval = 0.04\nsmooth = no\n";
  HANDLE file = CreateFileW(show.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  // The first case takes the kind from the file (cut); the second gives --kind black, which has to
  // win while the pictures and times still come from the file.
  const struct {
    const wchar_t* options;
    int kind;
  } cases[] = {{L"", Cut}, {L" --kind black", Black}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.options));
    const std::wstring avi = folder_.File(L"show.avi");
    const RunResult run =
        RunTool(Quoted(show) + L" --codec rgb24 --out " + Quoted(avi) + entry.options, folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile video;
    ASSERT_TRUE(ReadAvi(avi, &video));
    ASSERT_EQ(video.frames.size(), 6u);
    for (int n = 0; n < 6; ++n) {
      EXPECT_TRUE(video.frames[n] == ExpectedFrame(entry.kind, from, to, (n + 1) * kInterval, kDuration))
          << "frame " << n;
    }
    DeleteFileW(avi.c_str());
  }

  const std::wstring bad = folder_.File(L"bad.molvane");
  file = CreateFileW(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WriteFile(file, "kind = cut\nspeed = 2\n", 21, &written, nullptr);
  CloseHandle(file);
  const RunResult run = RunTool(Quoted(bad) + L" --out " + Quoted(folder_.File(L"bad.avi")), folder_);
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_NE(run.output.find("bad.molvane', line 2, has an unknown key \"speed\""), std::string::npos)
      << run.output;
  EXPECT_FALSE(FileExists(folder_.File(L"bad.avi")));
}

// Two runs into one --frames folder at once, with and without --overwrite: the folder
// ends holding every frame of one run that succeeded and nothing of the other; a run
// that fails says why in one line and leaves nothing.
TEST_F(RenderTool, TwoRunsIntoOneFramesFolderNeverMix) {
  constexpr int kFrames = 51;  // --duration 2 at 0.04 s
  const std::wstring otherFrom = folder_.File(L"other-from.png"), otherTo = folder_.File(L"other-to.png");
  ASSERT_EQ(EncodePicture(otherFrom, GUID_ContainerFormatPng, Picture(2)), S_OK);
  ASSERT_EQ(EncodePicture(otherTo, GUID_ContainerFormatPng, Picture(3)), S_OK);
  // The two runs use different pictures, which lets each decoded frame be traced to the run that
  // wrote it.
  const std::wstring pictures[2] = {Pictures(), Quoted(otherFrom) + L" " + Quoted(otherTo)};
  std::vector<std::vector<std::uint8_t>> expected[2];
  for (int run = 0; run < 2; ++run) {
    // Run 0 goes from picture 0 to 1, run 1 from picture 2 to 3.
    const std::vector<std::uint8_t> from = BottomUp(Picture(2 * run)), to = BottomUp(Picture(2 * run + 1));
    for (int n = 0; n < kFrames; ++n)
      expected[run].push_back(ExpectedFrame(1, from, to, (n + 1) * 400000LL, 20000000));
  }
  // How two processes interleave changes from time to time, so the race is repeated: even rounds
  // without --overwrite, odd rounds with it, three of each.
  for (int round = 0; round < 6; ++round) {
    const bool overwrite = round % 2 == 1;
    SCOPED_TRACE("round " + std::to_string(round) + (overwrite ? " with --overwrite" : ""));
    // A new folder for each round, as frames from an earlier one would change what a run without
    // --overwrite does.
    const std::wstring frames = Slashed(folder_.File(L"frames-" + std::to_wstring(round)));
    RunResult results[2];
    {
      // Both tools are started before either is waited for, so that they overlap. Each writes its
      // output to a text file of its own, and the block ends their handles before the folder is
      // examined.
      std::unique_ptr<StartedTool> runs[2];
      for (int run = 0; run < 2; ++run) {
        runs[run] = std::make_unique<StartedTool>(pictures[run] + L" --percent-steps --duration 2 --frames " +
                                                      Quoted(frames) + (overwrite ? L" --overwrite" : L""),
                                                  folder_, L"run-" + std::to_wstring(run) + L".txt");
      }
      for (int run = 0; run < 2; ++run) results[run] = runs[run]->Wait();
    }
    // Exactly 51 names means that no temporary and no extra file was left among the frames.
    std::vector<std::wstring> names = TemporaryFolder::ListOf(frames);
    ASSERT_EQ(names.size(), std::size_t(kFrames)) << "only frames, and all of them";
    int matching[2] = {0, 0};
    for (int n = 0; n < kFrames; ++n) {
      Bitmap decoded;
      ASSERT_EQ(DecodePicture(RenderedFrame(frames, n), &decoded), S_OK) << n;
      // Adds 1 for each frame equal to the one that run should give, so a clean result is 51 for
      // one run; a mixture reaches 51 for neither.
      for (int run = 0; run < 2; ++run) matching[run] += BottomUp(decoded) == expected[run][n];
    }
    const int holder = matching[0] == kFrames ? 0 : matching[1] == kFrames ? 1 : -1;
    // ASSERT is needed because holder is used as an index right after this, and -1 would read
    // outside the array.
    ASSERT_NE(holder, -1) << "frames of both runs: " << matching[0] << " and " << matching[1];
    EXPECT_EQ(results[holder].exitCode, 0u) << results[holder].output;
    for (const RunResult& result : results) {
      if (result.exitCode == 0) continue;
      // With --overwrite neither run may fail: the later one replaces the folder. Without it, the
      // run that comes second must name the folder and count all 51 frames, so it saw a complete
      // set and not a partial one.
      EXPECT_FALSE(overwrite) << result.output;
      EXPECT_EQ(result.exitCode, 1u);
      EXPECT_EQ(result.output.find("molvane-render: the frames folder '" + Utf8(frames) +
                                   "' already holds frame files (" + std::to_string(kFrames) +
                                   "): add --overwrite to replace them"),
                0u)
          << result.output;
      EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << "one line: " << result.output;
    }
    if (!overwrite) {
      // The two values must differ, so exactly one run succeeded; both failing is as wrong as both
      // succeeding.
      EXPECT_NE(results[0].exitCode == 0, results[1].exitCode == 0) << "one run succeeds";
    }
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
}

// A run killed midway (as kill -9 does: none of its own clean-up runs) leaves its
// temporaries; the next run writing into the same folder removes them, but a run never
// removes those of a writer still running.
TEST_F(RenderTool, AKilledRunsTemporariesGoWithTheNextRun) {
  const std::wstring out = Slashed(folder_.File(L"out"));
  ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
  // Gives a run three outputs, a video, a sheet and a frames folder, with names of its own inside
  // the one shared folder, so that runs meet only in their temporaries.
  const auto outputs = [&out](const std::wstring& name) {
    return L" --out " + Quoted(out + L"/" + name + L".avi") + L" --sheet " +
           Quoted(out + L"/" + name + L".png") + L" --frames " + Quoted(out + L"/" + name + L"-frames");
  };
  // The files in the folders of out: the frames being written.
  const auto framesWritten = [&out] {
    std::size_t files = 0;
    for (const std::wstring& name : TemporaryFolder::ListOf(out))
      files += TemporaryFolder::ListOf(out + L"/" + name).size();
    return files;
  };
  // 100 s of video is 2501 frames, long enough for the tool to be still at work while the second
  // run starts and finishes.
  StartedTool killed(Pictures() + outputs(L"killed") + L" --duration 100", folder_, L"killed.txt");
  // Polls every 50 ms for at most 30 s, and stops early once ten frames are there or the tool has
  // exited. The two asserts that follow tell these endings apart.
  for (int wait = 0; wait < 600 && framesWritten() < 10 && killed.Running(); ++wait) Sleep(50);
  ASSERT_TRUE(killed.Running());
  ASSERT_GE(framesWritten(), 10u);
  // Taken while the first run is unfinished, so these are the names it is working under; the check
  // after the second run looks for each of them again.
  const std::vector<std::wstring> running = TemporaryFolder::ListOf(out);
  ASSERT_FALSE(running.empty());

  const RunResult beside = RunTool(Pictures() + outputs(L"beside") + L" --duration 0.2", folder_);
  ASSERT_EQ(beside.exitCode, 0u) << beside.output;
  // If the first run had ended by now, its files being present or gone would say nothing about
  // sparing a running writer.
  ASSERT_TRUE(killed.Running());
  for (const std::wstring& name : running) {
    EXPECT_TRUE(FileExists(out + L"/" + name)) << "a running writer's " << Utf8(name);
  }
  killed.Kill();

  const RunResult next = RunTool(Pictures() + outputs(L"next") + L" --duration 0.2", folder_);
  ASSERT_EQ(next.exitCode, 0u) << next.output;
  // The list is compared whole and in order: the outputs of the two finished runs and nothing of
  // the killed one.
  EXPECT_EQ(TemporaryFolder::ListOf(out),
            (std::vector<std::wstring>{L"beside-frames", L"beside.avi", L"beside.png", L"next-frames",
                                       L"next.avi", L"next.png"}));
  EXPECT_EQ(TemporaryFolder::ListOf(out + L"/next-frames").size(), 6u);
}

// Names as long as a folder takes (255 bytes): the temporaries beside them are short,
// run-unique names, never the output's name and more.
TEST_F(RenderTool, OutputNamesAsLongAsAFolderTakes) {
  // 251 letters and a four-character extension make 255, the longest name a folder accepts. A
  // temporary named after the output with even one character added could not be created.
  const std::wstring longest(251, L'n');
  const struct {
    const char* name;
    std::wstring option;
    std::wstring path;
  } cases[] = {
      {"video", L"--out", folder_.File(longest + L".avi")},
      {"sheet", L"--sheet", folder_.File(longest + L".png")},
      {"frames", L"--frames", folder_.File(std::wstring(255, L'f'))},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const RunResult run =
        RunTool(Pictures() + L" --duration 0.2 " + entry.option + L" " + Quoted(entry.path), folder_);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(FileExists(entry.path));
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
}

TEST_F(RenderTool, TheSummaryCountsInWords) {
  // A duration of -0 is accepted as zero and must be printed as "0 s" without the sign. It gives a
  // single frame, so the summary has to say "1 frame" and not "1 frames".
  const RunResult run = RunTool(L"--duration -0 --sheet " + Quoted(folder_.File(L"sheet.png")), folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(run.output.find("rendered 1 frame of dissolve (0 s, a frame every 0.04 s) at 320 x 240 RGB24"),
            0u)
      << run.output;
}

// --fit blur through the tool, the picture decoded and fitted as every picture is: a flat
// 4:1 picture stays itself in the middle of the frame, over bars of its colour halved.
TEST_F(RenderTool, BlurFitFillsTheBarsWithThePictureDarkened) {
  // Fitted into 320 x 240, a 640 x 160 picture is halved to 320 x 80 and centred, so it covers
  // rows 80 to 159 with bars of 80 rows above and below.
  Bitmap flat(640, 160);
  for (std::size_t index = 0; index < flat.pixels.size(); index += 3) {
    flat.pixels[index] = 50, flat.pixels[index + 1] = 100, flat.pixels[index + 2] = 201;
  }
  const std::wstring path = folder_.File(L"flat.png"), avi = folder_.File(L"blur.avi");
  ASSERT_EQ(EncodePicture(path, GUID_ContainerFormatPng, flat), S_OK);
  const RunResult run = RunTool(Quoted(path) + L" " + Quoted(path) +
                                    L" --fit blur --duration 0.08 --codec uncompressed --out " + Quoted(avi),
                                folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  AviFile file;
  ASSERT_TRUE(ReadAvi(avi, &file));
  ASSERT_FALSE(file.frames.empty());
  const std::vector<std::uint8_t>& frame = file.frames[0];
  const std::size_t stride = 320 * 3;
  // The points sit on both sides of the upper edge, rows 79 and 80, on the last picture row, 159,
  // and in the corner areas. Halving drops the fraction: 201 becomes 100.
  const struct {
    int x, y;  // from the picture's top
    std::vector<int> expected;
  } pixels[] = {{0, 0, {25, 50, 100}},   {160, 239, {25, 50, 100}},  {319, 79, {25, 50, 100}},
                {0, 80, {50, 100, 201}}, {160, 120, {50, 100, 201}}, {319, 159, {50, 100, 201}}};
  for (const auto& entry : pixels) {
    // Points are given from the top but the frame is stored bottom first, so row 0 is read from
    // row 239. The stride of 960 is a multiple of four and needs no padding.
    const std::uint8_t* at = frame.data() + std::size_t(239 - entry.y) * stride + entry.x * 3;
    EXPECT_EQ((std::vector<int>{at[0], at[1], at[2]}), entry.expected) << entry.x << ", " << entry.y;
  }
}

}  // namespace
}  // namespace molvane::testing
