// Makes a crash in a Windows test program a failure that says what happened.
#pragma once

namespace molvane::testing {

// Installs the process's last-chance exception filter: an exception no code handles,
// on any thread, prints its code, address, module and thread (and the test that was
// running) to standard error and ends the process at once with kCrashExitCode.
// Exceptions that code handles itself (C++ exceptions, RPC's, probes) never reach it.
void ReportCrashes();

// The name printed with a crash report: the test running now. Copied, so the caller's
// string may go.
void SetCrashContext(const char* what);

// Distinct from a test failure (1) and the watchdog's deadlock (3).
constexpr unsigned kCrashExitCode = 70;

}  // namespace molvane::testing
