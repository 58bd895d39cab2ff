// Helpers for code that drives Wine's filter graphs: the class identifiers mingw's
// headers lack, a filter's first pin in a direction, one system clock for the whole
// process, and the one reader of a graph's event queue.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <initializer_list>

#include "com_support.h"

namespace molvane::testing {

// Wine's Sample Grabber and Null Renderer.
inline constexpr CLSID kClsidSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID kClsidNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// The first pin of a filter in a direction.
inline ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin;
  if (FAILED(filter->EnumPins(&pins))) return {};
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction == wanted) return pin;
  }
  return {};
}

// Every bounded wait of these tests.
inline constexpr DWORD kEventWaitMs = 10000;

// The process keeps one system clock and never releases it: the last release of
// Wine's clock can hang right after a clocked renderer stops.
inline IReferenceClock* SharedSystemClock() {
  static IReferenceClock* const clock = [] {
    IReferenceClock* created = nullptr;
    CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                     reinterpret_cast<void**>(&created));
    return created;
  }();
  return clock;
}

// The events that end a run.
inline constexpr std::initializer_list<long> kEndEvents = {EC_COMPLETE, EC_ERRORABORT, EC_USERABORT};

// Reads the graph's events until one of `wanted` arrives or timeoutMs passes: the
// code that came (param1 receives its first parameter), or 0. The queue itself is
// read because Wine's WaitForCompletion answers at once on a graph that completed
// before, and it is polled to a deadline because Wine's GetEvent may answer E_ABORT
// at once on an empty queue whatever its timeout.
inline long WaitForGraphEvent(IMediaEvent* events, std::initializer_list<long> wanted, DWORD timeoutMs,
                              LONG_PTR* param1 = nullptr) {
  constexpr DWORD kPollMs = 10;
  const DWORD started = GetTickCount();
  for (DWORD waited = 0; waited < timeoutMs; waited = GetTickCount() - started) {
    long code = 0;
    LONG_PTR first = 0, second = 0;
    const long pollMs = static_cast<long>(timeoutMs - waited < kPollMs ? timeoutMs - waited : kPollMs);
    if (events->GetEvent(&code, &first, &second, pollMs) != S_OK) continue;
    events->FreeEventParams(code, first, second);
    for (long end : wanted) {
      if (code != end) continue;
      if (param1) *param1 = first;
      return code;
    }
  }
  return 0;
}

}  // namespace molvane::testing
