// A seam for tests: makes one of the filter's own allocations fail on purpose,
// so the out-of-memory paths run for real. Product code only asks; tests arm it.
#pragma once

namespace molvane {

enum class AllocationSite {
  FilterObject,
  StreamTable,
  Stream,
  PositionObject,
  FromImage,
  ToImage,
  FormatBlock,
  ClassFactory,
  StreamRegistration,  // the new stream table that CSource::AddPin builds
};

// True when the test has armed this site: the caller then behaves as if its
// allocation had returned null. Each arming fails exactly one allocation.
bool AllocationShouldFail(AllocationSite site);

// Test use only: the next allocation at the site fails.
void FailNextAllocation(AllocationSite site);
// Test use only: `successes` more allocations at the site succeed, then one fails;
// so a test can fail each allocation of an operation in turn.
void FailAllocationAfter(AllocationSite site, int successes);
// True while an armed failure at the site has not happened yet.
bool AllocationFailurePending(AllocationSite site);
void ClearAllocationFailures();

}  // namespace molvane
