// Shared helpers for the tests that drive graphs: the class identifiers mingw's
// headers lack, one system clock for the whole process, a bounded event-queue
// reader, and a watchdog that ends a hung test instead of hanging CI.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdio>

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
  filter->EnumPins(pins.Put());
  while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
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

// Reads the graph's events until `code` arrives or the time is up; true when it came.
// param1 receives the event's first parameter.
inline bool WaitForGraphEvent(IMediaEvent* events, long code, DWORD timeoutMs, LONG_PTR* param1 = nullptr) {
  constexpr long kPollMs = 50;
  const DWORD started = GetTickCount();
  while (GetTickCount() - started < timeoutMs) {
    long received = 0;
    LONG_PTR first = 0, second = 0;
    if (events->GetEvent(&received, &first, &second, kPollMs) != S_OK) continue;
    events->FreeEventParams(received, first, second);
    if (received == code) {
      if (param1) *param1 = first;
      return true;
    }
  }
  return false;
}

// Ends the process when a scope takes longer than it may: a deadlock then fails the
// test run at once instead of stalling it.
class Watchdog {
 public:
  Watchdog(DWORD limitMs, const char* what)
      : limitMs_(limitMs), what_(what), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
  }
  ~Watchdog() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static DWORD WINAPI Watch(LPVOID self) {
    auto* watchdog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(watchdog->done_, watchdog->limitMs_) == WAIT_TIMEOUT) {
      std::fprintf(stderr, "Deadlock: %s did not finish within %lu ms\n", watchdog->what_,
                   static_cast<unsigned long>(watchdog->limitMs_));
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
  }

  DWORD limitMs_;
  const char* what_;
  HANDLE done_;
  HANDLE thread_ = nullptr;
};

}  // namespace molvane::testing
