// The SSE2 kernels. Compiled with -msse2 (the 32-bit build's baseline has none)
// and run only where the processor has SSE2.
#include "compose_lanes.h"
#include "compose_lanes_sse2.h"

namespace molvane {
namespace vector {

const Kernels kSse2Kernels = {"sse2", LaneKernels<Sse2Lanes>::ScaleAll, LaneKernels<Sse2Lanes>::BlendAll,
                              LaneKernels<Sse2Lanes>::SmoothScaleAll, LaneKernels<Sse2Lanes>::SmoothBlendAll};

}  // namespace vector
}  // namespace molvane
