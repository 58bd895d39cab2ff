// The entry point of every Windows test executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "crash_report.h"

namespace {

// Keeps the crash report's context on the test that runs now.
class CrashContext : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    molvane::testing::SetCrashContext(name.c_str());
  }
  void OnTestEnd(const testing::TestInfo&) override { molvane::testing::SetCrashContext("the test program"); }
};

}  // namespace

int main(int argc, char** argv) {
  // A crash on any thread ends the run as a failure that names it. Under Wine an
  // unhandled exception would otherwise start winedbg, which can end the process with
  // exit code 0: a crashed test would read as passed.
  molvane::testing::ReportCrashes();
  molvane::testing::SetCrashContext("the test program");
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new CrashContext);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  // The verdict is in. Wine now and then faults inside a process's exit teardown
  // (the system DLLs' detach after their threads were cut off), so a run whose
  // tests all passed could still end as a crash: end the process here instead.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
