// The filter's settings as the property page shows and applies them, read through the
// filter's public interfaces only: the kind, duration, interval and smooth blend from
// the record IPersistStream::Save writes (whose layout the public header documents),
// the rest through their interfaces.
#pragma once

#include <windows.h>

#include <string>

namespace molvane::page {

struct PageSettings {
  LONG kind = 0;
  LONGLONG duration = 0;  // 100 ns units
  LONGLONG interval = 0;  // 100 ns units
  LONG width = 0, height = 0;
  WORD bitCount = 24;
  bool smooth = false;
  LONG easing = 0;
  LONG softness = 0;  // thousandths
};

// The settings in force: S_OK, or the failure of the first interface that could not
// tell them.
HRESULT ReadSettings(IUnknown* filter, PageSettings* settings);

// The filter is stopped and its pins unconnected: only then do the size and depth change.
bool FormatMayChange(IUnknown* filter);

// "2.5", "29.97": a number as the page shows it, in as few digits as read back alike.
std::wstring ShownNumber(double value);

}  // namespace molvane::page
