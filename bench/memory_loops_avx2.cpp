// The baseline loops with AVX2 (compiled with -mavx2).
#include "compose_lanes_avx2.h"
#include "memory_loops.h"

namespace molvane {
namespace bench {

const MemoryLoops kAvx2MemoryLoops = {"avx2", LaneLoops<vector::Avx2Lanes>::Copy,
                                      LaneLoops<vector::Avx2Lanes>::Or};

}  // namespace bench
}  // namespace molvane
