/*
 * Converts text between UTF-16 and UTF-8 and turns paths, HRESULTs and numbers into text for
 * messages. The two converters each call the Windows function twice, once to measure and once to
 * fill, and the path and result helpers end in Utf8.
 */
#include "text.h"

#include <cstdio>

namespace molvane::render {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so the size returned counts no terminator and the string gets
  // no stray null at its end.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                      nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

std::string DisplayPath(const std::wstring& path) {
  // Wine's kernel32 exports this; the text comes from the process heap.
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto unixFileName = kernel == nullptr ? nullptr
                                        : reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
                                              GetProcAddress(kernel, "wine_get_unix_file_name")));
  char* unixPath = unixFileName != nullptr ? unixFileName(path.c_str()) : nullptr;
  // Covers both Windows, where the export does not exist, and a path for which Wine returns
  // nothing.
  if (unixPath == nullptr) return Utf8(path);
  std::string result = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

std::string DescribeResult(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text;
  // The length is zero when the system has no text for the code; the text then stays empty and the
  // bare code is returned below.
  if (length != 0 && message != nullptr) text.assign(message, length);
  if (message != nullptr) LocalFree(message);
  // System messages end in a full stop and a line break, which would split the one-line message
  // and sit badly before the code in brackets.
  while (!text.empty() &&
         (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return code;
  return Utf8(text) + " (" + code + ")";
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value + 0.0);  // + 0.0: no "-0"
  return text;
}

}  // namespace molvane::render
