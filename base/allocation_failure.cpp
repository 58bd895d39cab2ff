#include "allocation_failure.h"

#include <windows.h>

namespace molvane {
namespace {

constexpr int kSiteCount = static_cast<int>(AllocationSite::StreamRegistration) + 1;
// Per site, how many allocations from now the armed failure is: 1 the next, 0 none.
volatile LONG armedSites[kSiteCount] = {};

}  // namespace

bool AllocationShouldFail(AllocationSite site) {
  volatile LONG& countdown = armedSites[static_cast<int>(site)];
  for (;;) {
    const LONG remaining = InterlockedCompareExchange(&countdown, 0, 0);
    if (remaining == 0) return false;
    if (InterlockedCompareExchange(&countdown, remaining - 1, remaining) == remaining) return remaining == 1;
  }
}

void FailNextAllocation(AllocationSite site) { FailAllocationAfter(site, 0); }

void FailAllocationAfter(AllocationSite site, int successes) {
  InterlockedExchange(&armedSites[static_cast<int>(site)], successes + 1);
}

bool AllocationFailurePending(AllocationSite site) {
  return InterlockedCompareExchange(&armedSites[static_cast<int>(site)], 0, 0) != 0;
}

void ClearAllocationFailures() {
  for (volatile LONG& armed : armedSites) InterlockedExchange(&armed, 0);
}

}  // namespace molvane
