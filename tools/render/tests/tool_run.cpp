/*
 * Runs the renderer as a child process and gives tests its exit code and printed text, with
 * helpers for making inputs and checking outputs. Constructing a StartedTool launches the process
 * with both output streams going to a log in the test's folder. Wait then collects the result and
 * deletes that log, so the text can be collected once. Destruction ends a process still running.
 */
#include "tool_run.h"

#include <algorithm>

#include "text.h"

namespace molvane::testing {

using render::Bitmap;
using render::Utf8;

namespace {

// NTSTATUS codes of error severity: what a process that an exception ended exits with.
constexpr DWORD kFirstErrorStatus = 0xC0000000;

// The tool's path as Wine sees the build tree (Z: is the Linux root).
std::wstring ToolPath() {
  std::wstring path = render::Wide(MOLVANE_RENDER_EXE);
  for (wchar_t& character : path) {
    if (character == L'/') character = L'\\';
  }
  // /build/tool has become \build\tool by now and turns into Z:\build\tool; a path with a drive
  // letter keeps it.
  return path[0] == L'\\' ? L"Z:" + path : path;
}

}  // namespace

// The log's name is fixed, so a tool running alongside in the same folder needs another.
RunResult RunTool(const std::wstring& arguments, const TemporaryFolder& folder) {
  return StartedTool(arguments, folder, L"tool-output.txt").Wait();
}

StartedTool::StartedTool(const std::wstring& arguments, const TemporaryFolder& folder,
                         const std::wstring& log)
    : command_(L"\"" + ToolPath() + L"\" " + arguments), log_(folder.File(log)) {
  // The handle must be inheritable, and CreateProcessW must be told to inherit, for the child to
  // write to the log.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output =
      CreateFileW(log_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (CreateProcessW(nullptr, command_.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    process_ = process.hProcess;
  } else {
    ADD_FAILURE() << "cannot start " << Utf8(command_);
  }
  // The child holds its own copy; this one left open would keep Wait from deleting the log.
  CloseHandle(output);
}

StartedTool::~StartedTool() {
  if (process_ == nullptr) return;
  // Closing the handle alone would leave the process running.
  Kill();
  CloseHandle(process_);
}

bool StartedTool::Running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void StartedTool::Kill() {
  if (!Running()) return;
  // Termination is only requested here, so the wait follows. Wait then reports exit code 99, below
  // the crash range.
  TerminateProcess(process_, 99);
  WaitForSingleObject(process_, kRunTimeoutMilliseconds);
}

RunResult StartedTool::Wait() {
  RunResult run;
  if (process_ == nullptr) {
    // The constructor has already recorded the failure; this value only marks a tool that never
    // started.
    run.exitCode = ~0u;
    return run;
  }
  if (WaitForSingleObject(process_, kRunTimeoutMilliseconds) != WAIT_OBJECT_0) {
    // After a timeout the rest still runs, so what the tool printed so far is kept.
    Kill();
    ADD_FAILURE() << "the tool did not finish: " << Utf8(command_);
  }
  GetExitCodeProcess(process_, &run.exitCode);
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(Utf8(log_), &bytes);
  run.output.assign(bytes.begin(), bytes.end());
  // A process ended by an unhandled exception exits with the exception's code, an
  // error status: a crash is never one of the tool's own failures.
  if (run.exitCode >= kFirstErrorStatus) {
    ADD_FAILURE() << "the tool crashed with exception 0x" << std::hex << std::uppercase << run.exitCode
                  << ": " << Utf8(command_) << "\n"
                  << run.output;
  }
  DeleteFileW(log_.c_str());
  return run;
}

std::vector<std::wstring> TemporariesIn(const std::wstring& folder) {
  std::vector<std::wstring> temporaries;
  const std::wstring suffix = L".partial";
  for (const std::wstring& name : TemporaryFolder::ListOf(folder)) {
    // The strict comparison leaves out a file named just ".partial".
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      temporaries.push_back(name);
  }
  return temporaries;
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

// The same seed gives the same pixels. Sums wrap at 256: x = 100 with seed 1 gives 350, stored as
// 94.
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
  // Rows are padded to four bytes: 5 pixels at 24 bits are 15 bytes, so the stride is 16. Padding,
  // and the fourth byte of 32-bit pixels, stay zero.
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
