// The COM server module a test executable is pointed at (the test-only server or
// Molvane.ax), and the helpers its tests share: loading it, calling its exports,
// running regsvr32 on it.
#pragma once

#include <windows.h>

#include <string>

namespace molvane::testing {

struct ModuleUnderTest {
  const char* buildPath;       // where the build put it (a Linux path under Wine)
  CLSID clsid;                 // the one class it serves
  const wchar_t* className;    // the class key's default value and the mapper's name
  IID answeredIid;             // an interface its objects answer besides IUnknown
  const wchar_t* pinName;      // the pin the mapper records
  GUID pinMajorType;           // and its major type
  DWORD merit;                 // the merit it registers with
  const wchar_t* productName;  // the version resource's ProductName
};

// Defined once per test executable: the module its tests are pointed at.
const ModuleUnderTest& TheModule();

// The module's path as Windows programs name it (through Wine's Z: drive).
std::wstring ModulePath();

// "CLSID\{...}", the class key under HKEY_CLASSES_ROOT.
std::wstring ClassKeyName(const CLSID& clsid);

// An interface no object answers.
extern const IID IID_Unanswered;

// The module loaded into this process with its exports resolved.
class LoadedModule {
 public:
  using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using NoArgumentFunction = HRESULT(STDAPICALLTYPE*)();

  LoadedModule();
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // True once the module and all of its exports were found.
  bool Loaded() const;

  HMODULE handle = nullptr;
  GetClassObjectFunction DllGetClassObject = nullptr;
  NoArgumentFunction DllCanUnloadNow = nullptr;
  NoArgumentFunction DllRegisterServer = nullptr;
  NoArgumentFunction DllUnregisterServer = nullptr;
};

// Runs Wine's regsvr32 silently on the module, or on the copy at modulePath
// (/u to unregister); its exit code, or -1 when it could not be started or did
// not finish in time.
int RunRegsvr32(bool unregister, const std::wstring& modulePath = ModulePath());

}  // namespace molvane::testing
