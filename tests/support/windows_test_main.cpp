// The entry point of every Windows test executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  // The verdict is in. Wine now and then faults inside a process's exit teardown
  // (the system DLLs' detach after their threads were cut off), so a run whose
  // tests all passed could still end as a crash: end the process here instead.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
