#include "registration.h"

#include <uuids.h>

#include <cwchar>

#include "class_factory.h"

namespace {

constexpr WCHAR kInprocServerKey[] = L"InprocServer32";
constexpr WCHAR kThreadingModelValue[] = L"ThreadingModel";
constexpr WCHAR kThreadingModel[] = L"Both";
// "CLSID\" and a class identifier in registry form: braces, 38 characters.
constexpr int kClassKeyLength = 6 + CHARS_IN_GUID;
// The longest name a registry key can have, with its terminator.
constexpr DWORD kKeyNameLength = 256;

// The last system error as an HRESULT, never a success code.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// Closes the key it holds on every return path.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY Get() const { return key_; }
  HKEY* Put() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// The module's full path, as the class key's InprocServer32 value records it.
HRESULT GetModulePath(WCHAR (&path)[MAX_PATH]) {
  const DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
  if (length == 0) return LastError();
  // A truncated path would register a file that does not exist.
  if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

void GetClassKeyName(const CLSID& clsid, WCHAR (&name)[kClassKeyLength]) {
  WCHAR text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  swprintf(name, kClassKeyLength, L"CLSID\\%ls", text);
}

LONG SetString(HKEY key, const WCHAR* valueName, const WCHAR* text) {
  const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

// Writes the class key, and says whether this call created it (rather than opened
// one that was there), also when a later step fails.
HRESULT RegisterClassKey(const CFactoryTemplate& factoryTemplate, const WCHAR* modulePath, bool* created) {
  WCHAR classKeyName[kClassKeyLength];
  GetClassKeyName(*factoryTemplate.m_ClsID, classKeyName);

  RegistryKey classKey;
  DWORD disposition = 0;
  LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, classKeyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, classKey.Put(), &disposition);
  *created = error == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  if (error == ERROR_SUCCESS) error = SetString(classKey.Get(), nullptr, factoryTemplate.m_Name);

  RegistryKey serverKey;
  if (error == ERROR_SUCCESS) {
    error = RegCreateKeyExW(classKey.Get(), kInprocServerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, serverKey.Put(), nullptr);
  }
  if (error == ERROR_SUCCESS) error = SetString(serverKey.Get(), nullptr, modulePath);
  if (error == ERROR_SUCCESS) error = SetString(serverKey.Get(), kThreadingModelValue, kThreadingModel);
  return HRESULT_FROM_WIN32(error);
}

// Deletes a key and everything below it, depth first. A subkey that cannot be
// opened or deleted is given up on (and so is every key above it, which still
// has a subkey); the rest is deleted and the first error is returned. Each pass
// of the loop either deletes a subkey or steps past one, so it always ends.
LONG DeleteKeyTree(HKEY parent, const WCHAR* name) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(parent, name, 0, KEY_ENUMERATE_SUB_KEYS, &key);
  if (opened != ERROR_SUCCESS) return opened;

  LONG firstError = ERROR_SUCCESS;
  DWORD index = 0;  // the subkeys before this one were given up on
  for (;;) {
    WCHAR subkeyName[kKeyNameLength];
    DWORD length = kKeyNameLength;
    const LONG enumerated =
        RegEnumKeyExW(key, index, subkeyName, &length, nullptr, nullptr, nullptr, nullptr);
    if (enumerated == ERROR_NO_MORE_ITEMS) break;
    if (enumerated != ERROR_SUCCESS) {
      if (firstError == ERROR_SUCCESS) firstError = enumerated;
      break;
    }
    const LONG deleted = DeleteKeyTree(key, subkeyName);
    if (deleted != ERROR_SUCCESS) {
      if (firstError == ERROR_SUCCESS) firstError = deleted;
      ++index;
    }
  }
  RegCloseKey(key);
  if (firstError != ERROR_SUCCESS) return firstError;
  return RegDeleteKeyW(parent, name);
}

HRESULT UnregisterClassKey(const CFactoryTemplate& factoryTemplate) {
  WCHAR classKeyName[kClassKeyLength];
  GetClassKeyName(*factoryTemplate.m_ClsID, classKeyName);
  const LONG error = DeleteKeyTree(HKEY_CLASSES_ROOT, classKeyName);
  // A class key that is not there is already unregistered.
  return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

// The filter mapper of whichever version the system offers.
struct FilterMapper {
  IFilterMapper2* mapper2 = nullptr;
  IFilterMapper* mapper1 = nullptr;

  HRESULT Create() {
    HRESULT result = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                      reinterpret_cast<void**>(&mapper2));
    if (SUCCEEDED(result)) return result;
    mapper2 = nullptr;
    result = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                              reinterpret_cast<void**>(&mapper1));
    if (FAILED(result)) mapper1 = nullptr;
    return result;
  }
  ~FilterMapper() {
    if (mapper2) mapper2->Release();
    if (mapper1) mapper1->Release();
  }

  HRESULT Unregister(const AMOVIESETUP_FILTER& filter) {
    return mapper2 ? mapper2->UnregisterFilter(nullptr, nullptr, *filter.clsID)
                   : mapper1->UnregisterFilter(*filter.clsID);
  }

  // Replaces any earlier registration of the filter.
  HRESULT Register(const AMOVIESETUP_FILTER& filter) {
    Unregister(filter);  // nothing to remove is no failure
    if (mapper2) {
      REGFILTER2 filterData = {};
      filterData.dwVersion = 1;
      filterData.dwMerit = filter.dwMerit;
      filterData.cPins = filter.nPins;
      filterData.rgPins = filter.lpPin;
      return mapper2->RegisterFilter(*filter.clsID, filter.strName, nullptr, nullptr, nullptr, &filterData);
    }
    HRESULT result = mapper1->RegisterFilter(*filter.clsID, filter.strName, filter.dwMerit);
    for (UINT pinIndex = 0; SUCCEEDED(result) && pinIndex < filter.nPins; ++pinIndex) {
      const AMOVIESETUP_PIN& pin = filter.lpPin[pinIndex];
      result = mapper1->RegisterPin(*filter.clsID, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                    pin.bMany, pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : GUID_NULL,
                                    pin.strConnectsToPin);
      for (UINT typeIndex = 0; SUCCEEDED(result) && typeIndex < pin.nMediaTypes; ++typeIndex) {
        const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[typeIndex];
        result = mapper1->RegisterPinType(*filter.clsID, pin.strName,
                                          type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                          type.clsMinorType ? *type.clsMinorType : GUID_NULL);
      }
    }
    return result;
  }
};

// Unregisters the filters of the first count templates (those with a setup record).
void UnregisterFilters(FilterMapper& mapper, int count) {
  for (int index = 0; index < count; ++index) {
    const AMOVIESETUP_FILTER* filter = g_Templates[index].m_pAMovieSetup_Filter;
    if (filter) mapper.Unregister(*filter);
  }
}

// Registers or unregisters every filter of g_Templates with the filter mapper,
// in whatever apartment the calling thread is in. A registration that fails
// unregisters the filters it registered before the failure.
HRESULT UpdateFilterMapper(BOOL bRegister) {
  // On a thread of the multithreaded apartment CoInitialize fails with
  // RPC_E_CHANGED_MODE; the mapper then lives in the caller's apartment, and
  // only a successful CoInitialize of our own may be undone.
  const HRESULT comInitialized = CoInitialize(nullptr);
  HRESULT result;
  {
    FilterMapper mapper;
    result = mapper.Create();
    for (int index = 0; SUCCEEDED(result) && index < g_cTemplates; ++index) {
      const AMOVIESETUP_FILTER* filter = g_Templates[index].m_pAMovieSetup_Filter;
      if (!filter) continue;
      result = bRegister ? mapper.Register(*filter) : mapper.Unregister(*filter);
      // The mapper answers this when there was no earlier registration to replace.
      if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) result = S_OK;
      if (bRegister && FAILED(result)) UnregisterFilters(mapper, index);
    }
  }
  CoFreeUnusedLibraries();
  if (SUCCEEDED(comInitialized)) CoUninitialize();
  return result;
}

// Writes the class keys of the templates from index on, then the filter mapper's
// entries. When anything fails, each class key this call created is removed again
// on the way back (a key that was there before stays), and the failure returned.
HRESULT RegisterFrom(int index, const WCHAR* modulePath) {
  if (index == g_cTemplates) return UpdateFilterMapper(TRUE);
  bool created = false;
  HRESULT result = RegisterClassKey(g_Templates[index], modulePath, &created);
  if (SUCCEEDED(result)) result = RegisterFrom(index + 1, modulePath);
  // Best effort: the failure that stopped the registration is the one reported.
  if (FAILED(result) && created) UnregisterClassKey(g_Templates[index]);
  return result;
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
  WCHAR modulePath[MAX_PATH];
  HRESULT result = GetModulePath(modulePath);
  if (FAILED(result)) return result;

  if (bRegister) return RegisterFrom(0, modulePath);

  result = UpdateFilterMapper(FALSE);
  if (FAILED(result)) return result;
  // Every class key goes that can; the first key left behind is reported.
  for (int index = 0; index < g_cTemplates; ++index) {
    const HRESULT deleted = UnregisterClassKey(g_Templates[index]);
    if (SUCCEEDED(result) && FAILED(deleted)) result = deleted;
  }
  return result;
}
