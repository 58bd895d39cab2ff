#include "y4m_header.h"

#include <numeric>

namespace molvane::render::yuv {

std::string Y4mHeader(int width, int height, long long interval, Matrix matrix) {
  // The rate 10^7 / interval, in lowest terms: 400000 gives 25:1, 333667 gives 10000000:333667.
  constexpr long long kUnitsPerSecond = 10000000;
  const long long divisor = interval > 0 ? std::gcd(kUnitsPerSecond, interval) : 1;
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
         std::to_string(kUnitsPerSecond / divisor) + ":" + std::to_string(interval / divisor) +
         " Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED XCOLORMATRIX=" +
         (matrix == Matrix::Bt709 ? "BT709" : "BT601") + "\n";
}

}  // namespace molvane::render::yuv
