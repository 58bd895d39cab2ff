// The YUV4MPEG2 stream's text: its header, naming what the planes are, and each frame's
// mark. Plain C++.
//   YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED XCOLORMATRIX=BT601
// C420jpeg: 4:2:0 with each chroma sample at the centre of its four lumas, as the
// conversion averages them (420mpeg2 would put it beside the left two). XCOLORRANGE is
// read by the common readers; XCOLORMATRIX names the matrix for the reader who looks.
// Readers take a header line of at most kLongestY4mHeader bytes: the one line that would
// be longer (sides of 1000 and more at a rate below one a second) leaves out A1:1.
#pragma once

#include <string>

#include "yuv_conversion.h"

namespace molvane::render::yuv {

constexpr const char kY4mFrameMark[] = "FRAME\n";
constexpr std::size_t kLongestY4mHeader = 96;  // '\n' included

// The header line, '\n' included, for frames one interval (100 ns units) apart.
std::string Y4mHeader(int width, int height, long long interval, Matrix matrix);

}  // namespace molvane::render::yuv
