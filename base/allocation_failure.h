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
void ClearAllocationFailures();

}  // namespace molvane
