#include "tool_run.h"

#include <algorithm>

#include "text.h"

namespace molvane::testing {

using render::Bitmap;
using render::Utf8;

namespace {

// The tool's path as Wine sees the build tree (Z: is the Linux root).
std::wstring ToolPath() {
  std::wstring path = render::Wide(MOLVANE_RENDER_EXE);
  for (wchar_t& character : path) {
    if (character == L'/') character = L'\\';
  }
  return path[0] == L'\\' ? L"Z:" + path : path;
}

}  // namespace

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

std::wstring Slashed(std::wstring path) {
  for (wchar_t& character : path) {
    if (character == L'\\') character = L'/';
  }
  return path;
}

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

}  // namespace molvane::testing
