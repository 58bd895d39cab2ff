// molvane-render run as a user runs it, with the real Molvane filter: every frame of the
// .avi checked against the composition computed here, PNG outputs decoded back, and
// each bad input giving one clear line, a failing exit and no file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "avi_reader.h"
#include "com_test.h"
#include "molvane.h"
#include "test_files.h"
#include "text.h"

namespace molvane::testing {
namespace {

using render::Bitmap;
using render::Utf8;

constexpr int kWidth = 320, kHeight = 240, kStride = kWidth * 3;
constexpr std::size_t kFrameBytes = 230400;
constexpr DWORD kRunTimeoutMilliseconds = 120000;

// The tool's path as Wine sees the build tree (Z: is the Linux root).
std::wstring ToolPath() {
  std::wstring path = render::Wide(MOLVANE_RENDER_EXE);
  for (wchar_t& character : path) {
    if (character == L'/') character = L'\\';
  }
  return path[0] == L'\\' ? L"Z:" + path : path;
}

struct RunResult {
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together
};

RunResult RunTool(const std::wstring& arguments, const TemporaryFolder& folder) {
  RunResult run;
  const std::wstring log = folder.File(L"tool-output.txt");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output =
      CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + ToolPath() + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    CloseHandle(output);
    ADD_FAILURE() << "cannot start " << Utf8(command);
    run.exitCode = ~0u;
    return run;
  }
  if (WaitForSingleObject(process.hProcess, kRunTimeoutMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "the tool did not finish: " << Utf8(command);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(Utf8(log), &bytes);
  run.output.assign(bytes.begin(), bytes.end());
  DeleteFileW(log.c_str());
  return run;
}

::testing::AssertionResult ReadAvi(const std::wstring& path, AviFile* file) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(Utf8(path), &bytes))
    return ::testing::AssertionFailure() << "cannot read " << Utf8(path);
  std::string problem;
  if (!ParseAvi(bytes, file, &problem)) return ::testing::AssertionFailure() << problem;
  return ::testing::AssertionSuccess();
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The path spelled with forward slashes, as a path typed on Linux reaches the tool under Wine.
std::wstring Slashed(std::wstring path) {
  for (wchar_t& character : path) {
    if (character == L'\\') character = L'/';
  }
  return path;
}

// Two small deterministic pictures at the frame size, so no scaling touches them.
Bitmap Picture(int seed) {
  Bitmap bitmap(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* pixel = bitmap.Row(y) + x * 3;
      pixel[0] = static_cast<std::uint8_t>(x * 3 + seed * 50);
      pixel[1] = static_cast<std::uint8_t>(y * 5 + seed * 90);
      pixel[2] = static_cast<std::uint8_t>((x ^ y) + seed * 130);
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> BottomUp(const Bitmap& bitmap) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (int y = 0; y < kHeight; ++y) {
    std::copy(bitmap.Row(y), bitmap.Row(y) + kStride, frame.begin() + std::size_t(kHeight - 1 - y) * kStride);
  }
  return frame;
}

// The four kinds, computed here from their definitions, for the frame whose media end is mediaEnd.
std::vector<std::uint8_t> Expected(int kind, const std::vector<std::uint8_t>& from,
                                   const std::vector<std::uint8_t>& to, long long mediaEnd,
                                   long long duration) {
  const double progress = double(mediaEnd) / double(duration);
  const double clamped = !(progress >= 0) ? 0.0 : progress > 1 ? 1.0 : progress;
  const int percent = static_cast<int>(clamped * 100.0);
  std::vector<std::uint8_t> out(kFrameBytes);
  for (std::size_t index = 0; index < kFrameBytes; ++index) {
    switch (kind) {
      case 0:
        out[index] =
            percent < 50 ? from[index] * (100 - 2 * percent) / 100 : to[index] * (2 * percent - 100) / 100;
        break;
      case 1:
        out[index] =
            static_cast<std::uint8_t>(to[index] * percent / 100 + from[index] * (100 - percent) / 100);
        break;
      case 2:
        out[index] = progress >= 0.5 ? to[index] : from[index];
        break;
      default:
        out[index] = 0;
    }
  }
  return out;
}

class RenderTool : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    fromPath_ = folder_.File(L"from.png");
    toPath_ = folder_.File(L"to.png");
    ASSERT_EQ(EncodePicture(fromPath_, GUID_ContainerFormatPng, Picture(0)), S_OK);
    ASSERT_EQ(EncodePicture(toPath_, GUID_ContainerFormatPng, Picture(1)), S_OK);
  }
  std::wstring Pictures() const { return Quoted(fromPath_) + L" " + Quoted(toPath_); }

  TemporaryFolder folder_;
  std::wstring fromPath_, toPath_;
};

TEST_F(RenderTool, EveryAviFrameIsTheComposition) {
  constexpr long long kDuration = 2000000, kInterval = 400000;  // 0.2 s at 40 ms: 6 frames
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  const char* kinds[] = {"fade-through-black", "dissolve", "cut", "black"};
  for (int kind = 0; kind < MOLVANE_TRANSITION_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kinds[kind]);
    const std::wstring avi = folder_.File(L"transition.avi");
    const RunResult run = RunTool(Pictures() + L" --codec rgb24 --duration 0.2 --interval 0.04 --kind " +
                                      render::Wide(kinds[kind]) + L" --out " + Quoted(avi),
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, 320u);
    EXPECT_EQ(file.height, 240u);
    EXPECT_EQ(file.bitCount, 24);
    EXPECT_EQ(file.formatHeight, 240) << "bottom-up";
    EXPECT_EQ(file.totalFrames, 6u);
    EXPECT_EQ(file.microSecondsPerFrame, 40000u);
    ASSERT_NE(file.scale, 0u);
    EXPECT_DOUBLE_EQ(double(file.rate) / file.scale, 25.0);
    ASSERT_EQ(file.frames.size(), 6u);
    for (int n = 0; n < 6; ++n) {
      EXPECT_TRUE(file.frames[n] == Expected(kind, from, to, (n + 1) * kInterval, kDuration))
          << "frame " << n;
    }
    DeleteFileW(avi.c_str());
  }
}

// --start and --stop seek the graph: only the frames of that part reach the PNGs and the
// video, whose first frame is the one at --start, in either codec.
TEST_F(RenderTool, ARangeRendersOnlyItsFrames) {
  constexpr long long kStart = 4000000, kInterval = 400000, kDuration = 10000000;  // 0.40 to 0.60 s: 6 frames
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  for (const wchar_t* codec : {L"rgb24", L"mjpeg"}) {
    SCOPED_TRACE(Utf8(codec));
    const std::wstring frames = Slashed(folder_.File(L"range")), avi = folder_.File(L"range.avi"),
                       sheet = folder_.File(L"range.png");
    const RunResult run =
        RunTool(Pictures() + L" --start 0.4 --stop 0.6 --codec " + codec + L" --out " + Quoted(avi) +
                    L" --frames " + Quoted(frames) + L" --sheet " + Quoted(sheet) + L" --overwrite",
                folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("rendered 6 frames"), std::string::npos) << run.output;
    for (int n = 0; n < 7; ++n) {
      wchar_t name[32];
      swprintf(name, 32, L"/frame-%04d.png", n);
      EXPECT_EQ(GetFileAttributesW((frames + name).c_str()) != INVALID_FILE_ATTRIBUTES, n < 6) << n;
    }
    Bitmap decoded;
    ASSERT_EQ(DecodePicture(sheet, &decoded), S_OK);
    EXPECT_EQ(decoded.width, 6 * (160 + 6) + 6) << "every frame of the part on the sheet";
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.totalFrames, 6u);
    EXPECT_EQ(file.length, 6u);
    ASSERT_EQ(file.frames.size(), 6u);
    if (file.compression != 0) continue;  // Motion-JPEG: the count is what can be compared exactly
    for (int n = 0; n < 6; ++n) {
      EXPECT_TRUE(file.frames[n] == Expected(1, from, to, kStart + (n + 1) * kInterval, kDuration))
          << "frame " << n << " is the one at " << (kStart + n * kInterval) / 10000 << " ms";
    }
  }
}

TEST_F(RenderTool, FramesAndSheetArePngsOfTheRightSize) {
  const std::wstring frames = Slashed(folder_.File(L"frames")), sheet = folder_.File(L"sheet.png");
  const RunResult run = RunTool(
      Pictures() + L" --duration 0.2 --frames " + Quoted(frames) + L" --sheet " + Quoted(sheet) + L" --graph",
      folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("filter \"Molvane\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"A Transition Stream!\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("frames: " + Utf8(frames) + "/frame-0000.png"), std::string::npos)
      << "the folder as it was given, with its own separator: " << run.output;
  const std::vector<std::uint8_t> from = BottomUp(Picture(0)), to = BottomUp(Picture(1));
  for (int n = 0; n < 6; ++n) {
    Bitmap decoded;
    const std::wstring name = L"frame-000" + std::to_wstring(n) + L".png";
    ASSERT_EQ(DecodePicture(frames + L"\\" + name, &decoded), S_OK) << Utf8(name);
    EXPECT_EQ(decoded.width, 320);
    EXPECT_EQ(decoded.height, 240);
    EXPECT_TRUE(BottomUp(decoded) == Expected(1, from, to, (n + 1) * 400000LL, 2000000)) << Utf8(name);
  }
  Bitmap decoded;
  ASSERT_EQ(DecodePicture(sheet, &decoded), S_OK);
  EXPECT_EQ(decoded.width, 6 * (160 + 6) + 6);
  EXPECT_EQ(decoded.height, 1 * (120 + 20 + 6) + 6);
}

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
  const std::wstring text = folder_.File(L"notes.png");
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "hello", 5, &written, nullptr);
  CloseHandle(file);
  const std::wstring avi = folder_.File(L"out.avi");
  const std::wstring out = L" --out " + Quoted(avi);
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
  };
  for (const auto& entry : cases) {
    const RunResult run = RunTool(entry.arguments, folder_);
    SCOPED_TRACE(entry.message);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(run.output.find("molvane-render: "), 0u) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_FALSE(FileExists(avi));
    EXPECT_FALSE(FileExists(avi + L".partial"));
  }
  Bitmap from;
  ASSERT_EQ(DecodePicture(fromPath_, &from), S_OK) << "the input is left as it was";
  EXPECT_EQ(from.pixels, Picture(0).pixels);
}

TEST_F(RenderTool, TheSummaryCountsInWords) {
  const RunResult run = RunTool(L"--duration -0 --sheet " + Quoted(folder_.File(L"sheet.png")), folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(run.output.find("rendered 1 frame of dissolve (0 s, a frame every 0.04 s)"), 0u) << run.output;
}

}  // namespace
}  // namespace molvane::testing
