#include "allocation_failure.h"

#include <windows.h>

namespace molvane {
namespace {

constexpr int kSiteCount = static_cast<int>(AllocationSite::StreamRegistration) + 1;
volatile LONG armedSites[kSiteCount] = {};

}  // namespace

bool AllocationShouldFail(AllocationSite site) {
  return InterlockedExchange(&armedSites[static_cast<int>(site)], 0) != 0;
}

void FailNextAllocation(AllocationSite site) { InterlockedExchange(&armedSites[static_cast<int>(site)], 1); }

void ClearAllocationFailures() {
  for (volatile LONG& armed : armedSites) InterlockedExchange(&armed, 0);
}

}  // namespace molvane
