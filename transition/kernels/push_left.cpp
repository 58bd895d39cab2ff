// PushLeft: the second picture enters from the right edge and pushes the first out to the left.
//
// t is the step as a fraction (whole percents of 100, or 1024ths), W x H the frame
// as seen. With s = round(W * t) columns: column x < W - s shows the first image's column
// x + s, column x >= W - s the second image's column x - (W - s).
// Every pixel is a whole pixel of one image (an absent one black), and a row's
// padding is that of the row its last pixel comes from. Softness plays no part.
// The fast path copies spans of rows (picture_moves.h).
#include "picture_moves.h"

namespace molvane {

const KindRoutines kPushLeftRoutines =
    MoveRoutines<MoveAxis::Columns, MoveDirection::TowardStart, true, true>::kRoutines;

}  // namespace molvane
