// Watchdogs that end a hung test instead of hanging CI, and say which thread hung.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <deque>

namespace molvane::testing {

// Ends the process when a scope takes longer than it may: a deadlock then fails the
// test run at once instead of stalling it. `what` names the thread and the call.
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

// Watches threads that report each step they take. When a thread that must keep
// moving has taken no step for stallMs, it prints every watched thread with the step
// it was last in and how long ago, names the one that stopped, and ends the process.
// Threads that may rightly stand still (a streaming thread once its stream has
// ended) are watched as observed: they are reported, never blamed.
class ProgressWatchdog {
 public:
  class Progress {
   public:
    Progress(const char* name, bool mustMove) : name_(name), mustMove_(mustMove) {}
    // Called as the thread enters each step: `what` must outlive the watchdog.
    void Step(const char* what) {
      what_.store(what);
      lastStepTick_.store(GetTickCount());
    }
    // The thread has finished: it stands still from now on of its own accord.
    void Finish() {
      Step("finished");
      finished_.store(true);
    }

   private:
    friend class ProgressWatchdog;
    const char* const name_;
    const bool mustMove_;
    std::atomic<const char*> what_{"starting"};
    std::atomic<DWORD> lastStepTick_{GetTickCount()};
    std::atomic<bool> finished_{false};
  };

  ProgressWatchdog(DWORD stallMs, const char* test)
      : stallMs_(stallMs), test_(test), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~ProgressWatchdog() {
    SetEvent(done_);
    if (thread_) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(done_);
  }
  ProgressWatchdog(const ProgressWatchdog&) = delete;
  ProgressWatchdog& operator=(const ProgressWatchdog&) = delete;

  // Every thread is registered before Start.
  Progress& MustMove(const char* name) { return threads_.emplace_back(name, true); }
  Progress& Observe(const char* name) { return threads_.emplace_back(name, false); }
  void Start() { thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr); }

 private:
  static constexpr DWORD kPollMs = 50;

  // How long ago a thread took its last step; a step taken since `now` was read is 0.
  static DWORD Since(const Progress& thread, DWORD now) {
    const LONG elapsed = static_cast<LONG>(now - thread.lastStepTick_.load());
    return elapsed > 0 ? static_cast<DWORD>(elapsed) : 0;
  }

  static DWORD WINAPI Watch(LPVOID self) {
    auto* watchdog = static_cast<ProgressWatchdog*>(self);
    while (WaitForSingleObject(watchdog->done_, kPollMs) == WAIT_TIMEOUT) {
      const DWORD now = GetTickCount();
      for (const Progress& stalled : watchdog->threads_) {
        if (!stalled.mustMove_ || stalled.finished_.load()) continue;
        if (Since(stalled, now) < watchdog->stallMs_) continue;
        std::fprintf(stderr, "Deadlock in %s: %s stopped moving in %s\n", watchdog->test_, stalled.name_,
                     stalled.what_.load());
        for (const Progress& thread : watchdog->threads_) {
          std::fprintf(stderr, "  %s: last in %s, %lu ms ago\n", thread.name_, thread.what_.load(),
                       static_cast<unsigned long>(Since(thread, now)));
        }
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
    return 0;
  }

  const DWORD stallMs_;
  const char* const test_;
  HANDLE done_;
  HANDLE thread_ = nullptr;
  std::deque<Progress> threads_;  // stable addresses as threads are added
};

}  // namespace molvane::testing
