// BoxClose: A inside a rectangle of the frame's proportions shrinking from the frame's
// edges to the centre of the picture, B outside it.
//
// At progress t (a whole percent or a step of 1/1024) with a hard edge every pixel
// is A or B: with u as for BoxOpen, B where (1 - u) - 1 / (2 W H) < t. The travel is
// the half-size: L = M / 2 pixels.
// With a soft edge of s thousandths the band is w = s M / 1000 pixels wide (M the
// frame's larger side, measured along the travel) and travels L + w, so a pixel at
// distance d along the travel takes B's weight clamp((t (L + w) - d) / w) in steps
// of 1/1024, blended as the smooth blend. The integer distances and band widths
// are edge_kinds.h's, the band rule soft_edge.h's. A row's padding follows its
// last pixel.
#include "edge_kinds.h"

namespace molvane {
namespace {

constexpr EdgeGeometry kGeometry = {EdgeShape::Centred, true, true, false, false, true};

}  // namespace

const KindRoutines kBoxCloseRoutines = EdgeKind<kGeometry>::kRoutines;

}  // namespace molvane
