// A watchdog that ends a hung test instead of hanging CI.
#pragma once

#include <windows.h>

#include <cstdio>

namespace molvane::testing {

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
