/*
 * Writes and removes the registry entry that names the filter's class as the source filter for its
 * extension. Both functions work on one key: registration stores the class as text, and removal
 * reads that text back and deletes the key only when it parses to the same class.
 */
#include "show_file_extension.h"

#include <objbase.h>

#include "molvane.h"

namespace {

const wchar_t kExtensionKey[] = L"Media Type\\Extensions\\.molvane";
const wchar_t kSourceFilterValue[] = L"Source Filter";
constexpr int kClassTextLength = 39;  // "{...}" and its terminator

}  // namespace

HRESULT RegisterShowFileExtension() {
  wchar_t classText[kClassTextLength];
  if (StringFromGUID2(CLSID_Molvane, classText, kClassTextLength) == 0) return E_UNEXPECTED;
  HKEY key = nullptr;
  LONG error =
      RegCreateKeyExW(HKEY_CLASSES_ROOT, kExtensionKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  // The size is in bytes and includes the terminator: 39 characters of 2 bytes, 78 in all.
  error = RegSetValueExW(key, kSourceFilterValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(classText),
                         sizeof classText);
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(error);
}

HRESULT UnregisterShowFileExtension() {
  wchar_t registered[kClassTextLength + 1] = {};
  DWORD bytes = sizeof registered;
  LONG error = RegGetValueW(HKEY_CLASSES_ROOT, kExtensionKey, kSourceFilterValue, RRF_RT_REG_SZ, nullptr,
                            registered, &bytes);
  if (error == ERROR_FILE_NOT_FOUND) return S_OK;
  CLSID named = GUID_NULL;
  // Another program's class, or a value too long to be a class: not ours to remove.
  if (error == ERROR_MORE_DATA || (error == ERROR_SUCCESS && (FAILED(CLSIDFromString(registered, &named)) ||
                                                              !IsEqualCLSID(named, CLSID_Molvane)))) {
    return S_OK;
  }
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  // A key that vanished since the read counts as removed. RegDeleteKeyW refuses a key that has
  // subkeys, and that error is returned.
  error = RegDeleteKeyW(HKEY_CLASSES_ROOT, kExtensionKey);
  return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}
