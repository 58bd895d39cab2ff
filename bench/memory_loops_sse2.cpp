// The baseline loops with SSE2 (compiled with -msse2).
#include "compose_lanes_sse2.h"
#include "memory_loops.h"

namespace molvane {
namespace bench {

const MemoryLoops kSse2MemoryLoops = {"sse2", LaneLoops<vector::Sse2Lanes>::Copy,
                                      LaneLoops<vector::Sse2Lanes>::Or};

}  // namespace bench
}  // namespace molvane
