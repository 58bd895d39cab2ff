#include "allocation_failure.h"

#include <windows.h>

namespace molvane {
namespace {

// Per site, how many allocations from now the armed failure is: 1 the next, 0 none.
volatile LONG armedSites[kAllocationSiteCapacity] = {};

// A site past the capacity is never armed; each layer's header asserts its sites fit.
volatile LONG* Countdown(AllocationSite site) {
  return AllocationSiteFits(site) ? &armedSites[static_cast<int>(site)] : nullptr;
}

}  // namespace

bool AllocationShouldFail(AllocationSite site) {
  volatile LONG* countdown = Countdown(site);
  if (!countdown) return false;
  for (;;) {
    const LONG remaining = InterlockedCompareExchange(countdown, 0, 0);
    if (remaining == 0) return false;
    if (InterlockedCompareExchange(countdown, remaining - 1, remaining) == remaining) return remaining == 1;
  }
}

void FailNextAllocation(AllocationSite site) { FailAllocationAfter(site, 0); }

void FailAllocationAfter(AllocationSite site, int successes) {
  if (volatile LONG* countdown = Countdown(site)) InterlockedExchange(countdown, successes + 1);
}

bool AllocationFailurePending(AllocationSite site) {
  volatile LONG* countdown = Countdown(site);
  return countdown && InterlockedCompareExchange(countdown, 0, 0) != 0;
}

void ClearAllocationFailures() {
  for (volatile LONG& armed : armedSites) InterlockedExchange(&armed, 0);
}

}  // namespace molvane
