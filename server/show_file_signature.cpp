#include "show_file_signature.h"

#include <objbase.h>

#include <iterator>

#include "molvane.h"

namespace {

// The subtype {6B1F4E40-3A7D-11D5-9C2E-4F7B21D0A8C3} is the show file's own, under the
// byte stream's major type.
const wchar_t kSignatureKey[] =
    L"Media Type\\{E436EB83-524F-11CE-9F53-0020AF0BA770}\\{6B1F4E40-3A7D-11D5-9C2E-4F7B21D0A8C3}";
// "offset,length,mask,value": the bytes of "# molvane" after a UTF-8 byte order mark,
// or at the very start. Each numbered value is an alternative; the longest comes first,
// as Wine's graph stops at a value longer than the first.
const wchar_t kSignatureAfterByteOrderMark[] = L"0,12,,EFBBBF23206D6F6C76616E65";
const wchar_t kSignature[] = L"0,9,,23206D6F6C76616E65";
// Written by versions that registered the extension; removed where it names the filter.
const wchar_t kExtensionKey[] = L"Media Type\\Extensions\\.molvane";
const wchar_t kSourceFilterValue[] = L"Source Filter";
constexpr int kClassTextLength = 39;  // "{...}" and its terminator

LONG SetText(HKEY key, const wchar_t* name, const wchar_t* text, DWORD characters) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        characters * static_cast<DWORD>(sizeof(wchar_t)));
}

// Deletes the key when its source filter is the filter's class; a key naming another
// class, or a value too long to be a class, is not ours to remove.
HRESULT RemoveIfOurs(const wchar_t* keyName) {
  wchar_t registered[kClassTextLength + 1] = {};
  DWORD bytes = sizeof registered;
  LONG error = RegGetValueW(HKEY_CLASSES_ROOT, keyName, kSourceFilterValue, RRF_RT_REG_SZ, nullptr,
                            registered, &bytes);
  if (error == ERROR_FILE_NOT_FOUND) return S_OK;
  CLSID named = GUID_NULL;
  if (error == ERROR_MORE_DATA || (error == ERROR_SUCCESS && (FAILED(CLSIDFromString(registered, &named)) ||
                                                              !IsEqualCLSID(named, CLSID_Molvane)))) {
    return S_OK;
  }
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  error = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyName);
  return error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

}  // namespace

HRESULT RegisterShowFileSignature() {
  const HRESULT stale = RemoveIfOurs(kExtensionKey);
  if (FAILED(stale)) return stale;
  wchar_t classText[kClassTextLength];
  if (StringFromGUID2(CLSID_Molvane, classText, kClassTextLength) == 0) return E_UNEXPECTED;
  HKEY key = nullptr;
  LONG error =
      RegCreateKeyExW(HKEY_CLASSES_ROOT, kSignatureKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  // The source filter first: a key left part way names the filter, so unregistration removes it.
  error = SetText(key, kSourceFilterValue, classText, kClassTextLength);
  if (error == ERROR_SUCCESS) {
    error = SetText(key, L"0", kSignatureAfterByteOrderMark,
                    static_cast<DWORD>(std::size(kSignatureAfterByteOrderMark)));
  }
  if (error == ERROR_SUCCESS) {
    error = SetText(key, L"1", kSignature, static_cast<DWORD>(std::size(kSignature)));
  }
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(error);
}

HRESULT UnregisterShowFileSignature() {
  const HRESULT signature = RemoveIfOurs(kSignatureKey);
  const HRESULT extension = RemoveIfOurs(kExtensionKey);
  return FAILED(signature) ? signature : extension;
}
