#include "interruption.h"

#include <windows.h>

#include <atomic>

namespace molvane::render {
namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own; the render loop notices the flag within one poll.
BOOL WINAPI OnConsoleControl(DWORD) {
  interrupted = true;
  return TRUE;
}

}  // namespace

void CatchInterruption() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool Interrupted() { return interrupted; }

}  // namespace molvane::render
