// The AVX2 kernels. Compiled with -mavx2 and run only where the processor and
// the system support AVX2. GCC does not keep the stack 32-byte aligned on Windows
// targets, so the Windows builds also have the assembler turn aligned vector
// moves into unaligned ones (-Wa,-muse-unaligned-vector-move): a spilled
// register then never faults.
#include "compose_lanes.h"
#include "compose_lanes_avx2.h"

namespace molvane {
namespace vector {

const Kernels kAvx2Kernels = {"avx2",
                              LaneKernels<Avx2Lanes>::ScaleAll,
                              LaneKernels<Avx2Lanes>::BlendAll,
                              LaneKernels<Avx2Lanes>::SmoothScaleAll,
                              LaneKernels<Avx2Lanes>::SmoothBlendAll,
                              LaneKernels<Avx2Lanes>::SmoothBlendWeightsAll};

}  // namespace vector
}  // namespace molvane
