// A seam for tests: makes one of the filter's own allocations fail on purpose,
// so the out-of-memory paths run for real. Product code only asks; tests arm it.
#pragma once

namespace molvane {

// A place that allocates, as a small number. The seam knows only its own layer's
// sites: each layer above names its sites in its own header, numbered on from the
// last site of the layer below it (AllocationSiteAfter).
enum class AllocationSite : int {};

// The seam tracks sites 0 .. kAllocationSiteCapacity - 1.
constexpr int kAllocationSiteCapacity = 32;

constexpr AllocationSite AllocationSiteAfter(AllocationSite site) {
  return AllocationSite{static_cast<int>(site) + 1};
}
constexpr bool AllocationSiteFits(AllocationSite site) {
  return static_cast<int>(site) >= 0 && static_cast<int>(site) < kAllocationSiteCapacity;
}

// The base layer's own sites.
constexpr AllocationSite kFormatBlockSite{0};         // CMediaType's format blocks
constexpr AllocationSite kClassFactorySite{1};        // DllGetClassObject's factory
constexpr AllocationSite kStreamRegistrationSite{2};  // the new stream table that CSource::AddPin builds
constexpr AllocationSite kLastBaseAllocationSite = kStreamRegistrationSite;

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
