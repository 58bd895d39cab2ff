// The memory probe of the checks that repeated work does not grow the process.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

namespace molvane::testing {

// The bytes the process has committed.
inline SIZE_T ProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;  // Wine reports PrivateUsage as 0
}

}  // namespace molvane::testing
