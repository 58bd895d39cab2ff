// IrisOpen: the second picture inside a circle about the centre whose radius grows
// from nothing at t = 0 to the corners at t = 1.
//
// t = n / d is the step (whole percents of 100, or 1024ths). In half pixels, pixel
// (x, y) lies at dx = 2x + 1 - W, dy = 2y + 1 - H from the centre; it shows the second
// image when (dx^2 + dy^2) * d^2 < n^2 * (W^2 + H^2), the first otherwise, decided in
// integers (iris_shape.h). A row's padding follows its last pixel. The fast path
// copies the row's spans either side of the circle's crossing points.
#include "iris_shape.h"

namespace molvane {

const KindRoutines kIrisOpenRoutines = IrisRoutines<true>::kRoutines;

}  // namespace molvane
