// WipeDown: the edge travels from the top of the picture to the bottom, uncovering B
// behind it, above it.
//
// At progress t (a whole percent or a step of 1/1024) with a hard edge every pixel
// is A or B: dy = H-1-r (the row counted from the top), L = H pixels: B where dy + 1/2 < t H:
// whole rows.
// With a soft edge of s thousandths the band is w = s M / 1000 pixels wide (M the
// frame's larger side, measured along the travel) and travels L + w, so a pixel at
// distance d along the travel takes B's weight clamp((t (L + w) - d) / w) in steps
// of 1/1024, blended as the smooth blend. The integer distances and band widths
// are edge_kinds.h's, the band rule soft_edge.h's. A row's padding follows its
// last pixel.
#include "edge_kinds.h"

namespace molvane {
namespace {

constexpr EdgeGeometry kGeometry = {EdgeShape::Linear, false, true, false, true, false};

}  // namespace

const KindRoutines kWipeDownRoutines = EdgeKind<kGeometry>::kRoutines;

}  // namespace molvane
