/*
 * Finds the module at TheModule().buildPath, rewritten as a Windows path, and reaches it in two
 * ways: loaded into this process with its exports resolved, or handed to a regsvr32 child process
 * whose exit code comes back.
 */
#include "module_under_test.h"

#include <objbase.h>

namespace molvane::testing {
namespace {

constexpr DWORD kRegsvr32Timeout = 60 * 1000;

}  // namespace

// {E4B7C1D2-5A3F-4E68-9B0C-7D21F3A48E95}
const IID IID_Unanswered = {0xe4b7c1d2, 0x5a3f, 0x4e68, {0x9b, 0x0c, 0x7d, 0x21, 0xf3, 0xa4, 0x8e, 0x95}};

// Puts the build path on drive Z: and turns slashes round, so /out/a.ax becomes Z:\out\a.ax.
// Characters are widened one by one, which suits ASCII paths only.
std::wstring ModulePath() {
  std::wstring path = L"Z:";
  for (const char* character = TheModule().buildPath; *character; ++character) {
    path += *character == '/' ? L'\\' : static_cast<wchar_t>(*character);
  }
  return path;
}

std::wstring ClassKeyName(const CLSID& clsid) {
  // A GUID in braces takes 38 characters, and the terminator makes 39.
  wchar_t text[39];
  StringFromGUID2(clsid, text, 39);
  return std::wstring(L"CLSID\\") + text;
}

LoadedModule::LoadedModule() : handle(LoadLibraryW(ModulePath().c_str())) {
  if (!handle) return;
  DllGetClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllGetClassObject")));
  DllCanUnloadNow = reinterpret_cast<NoArgumentFunction>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllCanUnloadNow")));
  DllRegisterServer = reinterpret_cast<NoArgumentFunction>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllRegisterServer")));
  DllUnregisterServer = reinterpret_cast<NoArgumentFunction>(
      reinterpret_cast<void*>(GetProcAddress(handle, "DllUnregisterServer")));
}

LoadedModule::~LoadedModule() {
  if (handle) FreeLibrary(handle);
}

bool LoadedModule::Loaded() const {
  return handle && DllGetClassObject && DllCanUnloadNow && DllRegisterServer && DllUnregisterServer;
}

int RunRegsvr32(bool unregister, const std::wstring& modulePath) {
  std::wstring commandLine = L"regsvr32.exe /s ";
  if (unregister) commandLine += L"/u ";
  // The quotes keep a path with spaces a single argument.
  commandLine += L"\"" + modulePath + L"\"";

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write to its command line, hence the mutable buffer.
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  // Stays -1 unless the process ends in time, so a timeout also returns -1.
  DWORD exitCode = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, kRegsvr32Timeout) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exitCode);
  } else {
    TerminateProcess(process.hProcess, exitCode);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

}  // namespace molvane::testing
