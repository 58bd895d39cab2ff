// RevealRight: the first picture moves out to the right and uncovers the still second one.
//
// t is the step as a fraction (whole percents of 100, or 1024ths), W x H the frame
// as seen. With s = round(W * t) columns: column x < s shows the second image's column x,
// column x >= s the first image's column x - s.
// Every pixel is a whole pixel of one image (an absent one black), and a row's
// padding is that of the row its last pixel comes from. Softness plays no part.
// The fast path copies spans of rows (picture_moves.h).
#include "picture_moves.h"

namespace molvane {

const KindRoutines kRevealRightRoutines =
    MoveRoutines<MoveAxis::Columns, MoveDirection::TowardEnd, true, false>::kRoutines;

}  // namespace molvane
