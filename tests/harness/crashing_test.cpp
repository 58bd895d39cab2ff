// Test cases that crash on purpose, run only by crash_report_test.sh: a crash must end
// the program as a failure that names it, never as a pass.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

DWORD WINAPI WriteThroughNull(LPVOID) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

TEST(Crashing, OnAWorkerThread) {
  HANDLE worker = CreateThread(nullptr, 0, WriteThroughNull, nullptr, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  WaitForSingleObject(worker, 60000);
  CloseHandle(worker);
}

TEST(Crashing, OnTheTestsThread) { WriteThroughNull(nullptr); }

// Handled exceptions are no crash: a C++ exception caught, and a fault its own handler
// takes (as Wine's pointer probes do).
TEST(Crashing, NotWhenTheCodeHandlesTheException) {
  EXPECT_THROW(throw 1, int);
  EXPECT_TRUE(IsBadWritePtr(nullptr, 1));
}

}  // namespace
