#include "crash_report.h"

#include <windows.h>

#include <cstdio>

namespace molvane::testing {

namespace {

char crashContext[256] = "";

// Writes to the standard error handle directly: the crash may have happened inside the
// C runtime with its stream lock held, and the report must still come out.
void WriteError(const char* text, int length) {
  DWORD written = 0;
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

// The file name of the module that holds the address, or "?".
void ModuleOf(const void* address, char* name, DWORD size) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module) ||
      GetModuleFileNameA(module, name, size) == 0) {
    lstrcpynA(name, "?", static_cast<int>(size));
    return;
  }
  char* base = name;
  for (char* character = name; *character != '\0'; ++character) {
    if (*character == '\\' || *character == '/') base = character + 1;
  }
  if (base != name) MoveMemory(name, base, lstrlenA(base) + 1);
}

// Addresses as 0x and the pointer's width in hex digits, whatever the C runtime's %p does.
unsigned long long Number(const void* address) { return reinterpret_cast<ULONG_PTR>(address); }
constexpr int kAddressDigits = sizeof(void*) * 2;

LONG WINAPI ReportAndEnd(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  char module[MAX_PATH];
  ModuleOf(record->ExceptionAddress, module, sizeof module);
  char report[512 + sizeof crashContext];
  int length = std::snprintf(
      report, sizeof report, "\nCRASH: unhandled exception 0x%08lX at 0x%0*llX (%s) on thread %lu",
      static_cast<unsigned long>(record->ExceptionCode), kAddressDigits, Number(record->ExceptionAddress),
      module, static_cast<unsigned long>(GetCurrentThreadId()));
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
    const ULONG_PTR access = record->ExceptionInformation[0];
    length += std::snprintf(report + length, sizeof report - length, ", %s of 0x%0*llX",
                            access == 0   ? "read"
                            : access == 8 ? "execution"
                                          : "write",
                            kAddressDigits, static_cast<unsigned long long>(record->ExceptionInformation[1]));
  }
  if (crashContext[0] != '\0')
    length += std::snprintf(report + length, sizeof report - length, ", in %s", crashContext);
  length += std::snprintf(report + length, sizeof report - length, "\n");
  WriteError(report, length);
  TerminateProcess(GetCurrentProcess(), kCrashExitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void ReportCrashes() {
  // No error box should the filter ever be replaced. Wine starts its debugger all the
  // same: the build's prefixes name none (tools/wine-prefix.sh).
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportAndEnd);
}

void SetCrashContext(const char* what) { lstrcpynA(crashContext, what, sizeof crashContext); }

}  // namespace molvane::testing
