#include "y4m_header.h"

#include <numeric>

namespace molvane::render::yuv {

std::string Y4mHeader(int width, int height, long long interval, Matrix matrix) {
  // The rate 10^7 / interval, in lowest terms: 400000 gives 25:1, 333667 gives 10000000:333667.
  constexpr long long kUnitsPerSecond = 10000000;
  const long long divisor = interval > 0 ? std::gcd(kUnitsPerSecond, interval) : 1;
  const std::string start = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
                            std::to_string(kUnitsPerSecond / divisor) + ":" +
                            std::to_string(interval / divisor) + " Ip";
  const std::string end = std::string(" C420jpeg XCOLORRANGE=LIMITED XCOLORMATRIX=") +
                          (matrix == Matrix::Bt709 ? "BT709" : "BT601") + "\n";
  // Square pixels, said where the line has room for it.
  const std::string square = " A1:1";
  return start.size() + square.size() + end.size() <= kLongestY4mHeader ? start + square + end : start + end;
}

}  // namespace molvane::render::yuv
