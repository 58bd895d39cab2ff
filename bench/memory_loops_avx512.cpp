// The baseline loops with AVX-512 (compiled with -mavx512f -mavx512bw): 64-byte
// loads and stores, as the AVX-512 kernels make.
#include "compose_lanes_avx512.h"
#include "memory_loops.h"

namespace molvane {
namespace bench {

const MemoryLoops kAvx512MemoryLoops = {"avx512", LaneLoops<vector::Avx512Lanes>::Copy,
                                        LaneLoops<vector::Avx512Lanes>::Or};

}  // namespace bench
}  // namespace molvane
