// The SSE2 kernels, the floor of every x86 build: x86_64 has SSE2 in its baseline
// and the i686 tree compiles everything with -msse2.
#include "compose_lanes.h"
#include "compose_lanes_sse2.h"

namespace molvane {
namespace vector {

const Kernels kSse2Kernels = {"sse2",
                              LaneKernels<Sse2Lanes>::ScaleAll,
                              LaneKernels<Sse2Lanes>::BlendAll,
                              LaneKernels<Sse2Lanes>::SmoothScaleAll,
                              LaneKernels<Sse2Lanes>::SmoothBlendAll,
                              LaneKernels<Sse2Lanes>::SmoothBlendWeightsAll};

}  // namespace vector
}  // namespace molvane
