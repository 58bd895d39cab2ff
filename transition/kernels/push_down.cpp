// PushDown: the second picture enters from the top edge and pushes the first out at the bottom.
//
// t is the step as a fraction (whole percents of 100, or 1024ths), W x H the frame
// as seen. With s = round(H * t) rows, y counted from the top: row y < s shows the second
// image's row y + (H - s), row y >= s the first image's row y - s.
// Every pixel is a whole pixel of one image (an absent one black), and a row's
// padding is that of the row its last pixel comes from. Softness plays no part.
// The fast path copies spans of rows (picture_moves.h).
#include "picture_moves.h"

namespace molvane {

const KindRoutines kPushDownRoutines =
    MoveRoutines<MoveAxis::Rows, MoveDirection::TowardEnd, true, true>::kRoutines;

}  // namespace molvane
