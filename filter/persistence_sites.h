// The allocation sites of the filter's saved record, numbered on from the filter's own.
#pragma once

#include "transition_filter.h"

namespace molvane {
// The copy of the record Save writes, and the images Load reads.
constexpr AllocationSite kSavedRecordSite = AllocationSiteAfter(kLastFilterAllocationSite);
constexpr AllocationSite kLoadedImageSite = AllocationSiteAfter(kSavedRecordSite);
constexpr AllocationSite kLastPersistenceAllocationSite = kLoadedImageSite;
static_assert(AllocationSiteFits(kLastPersistenceAllocationSite), "the allocation seam tracks too few sites");
}  // namespace molvane
