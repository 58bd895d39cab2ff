// PushUp: the second picture enters from the bottom edge and pushes the first out at the top.
//
// t is the step as a fraction (whole percents of 100, or 1024ths), W x H the frame
// as seen. With s = round(H * t) rows, y counted from the top: row y < H - s shows the first
// image's row y + s, row y >= H - s the second image's row y - (H - s).
// Every pixel is a whole pixel of one image (an absent one black), and a row's
// padding is that of the row its last pixel comes from. Softness plays no part.
// The fast path copies spans of rows (picture_moves.h).
#include "picture_moves.h"

namespace molvane {

const KindRoutines kPushUpRoutines =
    MoveRoutines<MoveAxis::Rows, MoveDirection::TowardStart, true, true>::kRoutines;

}  // namespace molvane
