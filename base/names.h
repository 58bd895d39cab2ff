// Pin and filter names: the copies the base classes keep and the fixed-size copies
// they hand out in PIN_INFO and FILTER_INFO.
#pragma once

#include <windows.h>

#include <cwchar>
#include <new>

// A copy on the heap (free with delete[]), or null without memory.
inline WCHAR* DuplicateName(LPCWSTR name) {
  const size_t length = std::wcslen(name) + 1;
  WCHAR* copy = new (std::nothrow) WCHAR[length];
  if (copy) std::wmemcpy(copy, name, length);
  return copy;
}

// Copies a name, cut to fit and always terminated; a null name gives "".
inline void CopyNameInto(WCHAR* target, size_t capacity, LPCWSTR name) {
  target[0] = L'\0';
  if (!name) return;
  std::wcsncpy(target, name, capacity - 1);
  target[capacity - 1] = L'\0';
}
