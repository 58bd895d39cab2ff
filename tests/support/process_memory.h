// The memory probe of the checks that repeated work does not grow the process.
#pragma once

#include <windows.h>
// after windows.h, which they need
#include <psapi.h>
#include <tlhelp32.h>

namespace molvane::testing {

// Under Wine every thread commits its whole stack, 1 MB by default, and Wine's own
// thread pool gains a thread now and then while graphs are cycled: a check for leaks
// over many cycles allows this much for each thread the process has gained.
inline constexpr SIZE_T kCommittedBytesPerThread = SIZE_T{1} << 20;

// The bytes the process has committed.
inline SIZE_T ProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;  // Wine reports PrivateUsage as 0
}

// The threads the process has now.
inline int ThreadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace molvane::testing
