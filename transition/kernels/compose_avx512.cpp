// The AVX-512 kernels: the lane loops of the other sets on 64-byte vectors, with
// the same even/odd 16-bit arithmetic. Compiled with -mavx512f -mavx512bw and run
// only where the processor has AVX-512 F and BW and the system saves the ZMM and
// opmask registers. The Windows builds turn aligned vector moves into unaligned
// ones, as for AVX2: GCC keeps no 64-byte stack alignment there either.
#include "compose_lanes.h"
#include "compose_lanes_avx512.h"

namespace molvane {
namespace vector {

const Kernels kAvx512Kernels = {"avx512",
                                LaneKernels<Avx512Lanes>::ScaleAll,
                                LaneKernels<Avx512Lanes>::BlendAll,
                                LaneKernels<Avx512Lanes>::SmoothScaleAll,
                                LaneKernels<Avx512Lanes>::SmoothBlendAll,
                                LaneKernels<Avx512Lanes>::SmoothBlendWeightsAll};

}  // namespace vector
}  // namespace molvane
