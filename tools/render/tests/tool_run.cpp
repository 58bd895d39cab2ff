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

Bitmap Picture(int seed, int width, int height) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bitmap.Row(y) + x * 3;
      pixel[0] = static_cast<std::uint8_t>(x * 3 + seed * 50);
      pixel[1] = static_cast<std::uint8_t>(y * 5 + seed * 90);
      pixel[2] = static_cast<std::uint8_t>((x ^ y) + seed * 130);
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> BottomUp(const Bitmap& bitmap, int bitCount) {
  const std::size_t stride = (std::size_t(bitmap.width) * bitCount + 31) / 32 * 4;
  const int pixelBytes = bitCount / 8;
  std::vector<std::uint8_t> frame(stride * bitmap.height);
  for (int y = 0; y < bitmap.height; ++y) {
    std::uint8_t* row = frame.data() + std::size_t(bitmap.height - 1 - y) * stride;
    for (int x = 0; x < bitmap.width; ++x) std::copy_n(bitmap.Row(y) + x * 3, 3, row + x * pixelBytes);
  }
  return frame;
}

}  // namespace molvane::testing
