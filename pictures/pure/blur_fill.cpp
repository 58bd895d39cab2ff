/*
 * Fills the bars around a picture already placed on a canvas with a soft, dark copy of the
 * picture. FillAroundWithBlur saves the picture, cuts its middle to the frame's proportions,
 * shrinks that, runs BoxPass over it along rows and columns, halves the brightness and enlarges
 * the result over the whole canvas. The saved picture then goes back on top, so it must be copied
 * out before the canvas is overwritten.
 */
#include "blur_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "resampling.h"

namespace molvane::pictures {
namespace {

// A part of a bitmap with 3-byte pixels as the resampler's 4-byte ones.
std::vector<std::uint8_t> FourBytesOf(const Bitmap& bitmap, int x, int y, int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* from = bitmap.Row(y + row) + std::size_t(x) * 3;
    std::uint8_t* to = pixels.data() + std::size_t(row) * width * 4;
    for (int column = 0; column < width; ++column, from += 3, to += 4) {
      to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0;
    }
  }
  return pixels;
}

// One pass of a box of 2 * radius + 1 pixels along rows (step 3 bytes) or columns
// (step the stride), the edges repeated.
void BoxPass(Bitmap* bitmap, int radius, bool alongRows) {
  const int lines = alongRows ? bitmap->height : bitmap->width;
  const int length = alongRows ? bitmap->width : bitmap->height;
  const std::size_t step = alongRows ? 3 : std::size_t(bitmap->Stride());
  const std::size_t lineStep = alongRows ? std::size_t(bitmap->Stride()) : 3;
  const int window = 2 * radius + 1;
  std::vector<std::uint8_t> line(std::size_t(length) * 3);
  for (int index = 0; index < lines; ++index) {
    std::uint8_t* start = bitmap->pixels.data() + index * lineStep;
    // The line is read from this copy because the loop below writes its results into the same
    // pixels that later windows still need.
    for (int at = 0; at < length; ++at) std::memcpy(&line[std::size_t(at) * 3], start + at * step, 3);
    for (int channel = 0; channel < 3; ++channel) {
      auto value = [&](int at) { return line[std::size_t(std::clamp(at, 0, length - 1)) * 3 + channel]; };
      int sum = 0;
      for (int at = -radius; at <= radius; ++at) sum += value(at);
      // The sum slides: before each step it covers the window centred on at, then gains the pixel
      // entering and loses the one leaving, so the cost does not grow with the radius. Adding
      // window / 2 rounds to nearest: with radius 1, a sum of 500 gives 501 / 3 = 167.
      for (int at = 0; at < length; ++at) {
        start[at * step + channel] = static_cast<std::uint8_t>((sum + window / 2) / window);
        sum += value(at + radius + 1) - value(at - radius);
      }
    }
  }
}

}  // namespace

bool LeavesBars(const FitGeometry& geometry, int frameWidth, int frameHeight) {
  // The copy's sides are compared too, since a gap of one pixel rounds down to a place of 0: 319
  // columns in a frame of 320 give placeX 0.
  return geometry.placeX > 0 || geometry.placeY > 0 || geometry.copyWidth < frameWidth ||
         geometry.copyHeight < frameHeight;
}

void FillAroundWithBlur(Bitmap* canvas, const FitGeometry& geometry) {
  const int frameWidth = canvas->width, frameHeight = canvas->height;
  if (!LeavesBars(geometry, frameWidth, frameHeight)) return;
  // The picture as it stands, put back over the background at the end.
  const int width = geometry.copyWidth, height = geometry.copyHeight;
  Bitmap picture(width, height);
  for (int row = 0; row < height; ++row) {
    std::memcpy(picture.Row(row), canvas->Row(geometry.placeY + row) + std::size_t(geometry.placeX) * 3,
                std::size_t(width) * 3);
  }
  // The picture's middle at the frame's proportions: what an enlargement to cover the frame shows.
  int middleWidth = width, middleHeight = height;
  // The side that is too long is cut, rounded to nearest. A picture 120 x 240 in a 320 x 240 frame
  // keeps its width and a height of 57920 / 640 = 90, taken from row 75.
  if (1LL * width * frameHeight > 1LL * height * frameWidth) {
    middleWidth = std::clamp(
        static_cast<int>((2LL * height * frameWidth + frameHeight) / (2LL * frameHeight)), 1, width);
  } else {
    middleHeight = std::clamp(static_cast<int>((2LL * width * frameHeight + frameWidth) / (2LL * frameWidth)),
                              1, height);
  }
  const std::vector<std::uint8_t> middle =
      FourBytesOf(picture, (width - middleWidth) / 2, (height - middleHeight) / 2, middleWidth, middleHeight);
  Bitmap reduced(std::max(1, frameWidth / kBlurReduction), std::max(1, frameHeight / kBlurReduction));
  Resample(middle.data(), middleWidth, middleHeight, middleWidth * 4, reduced.pixels.data(), reduced.width,
           reduced.height, reduced.Stride());
  // A 320 x 240 frame is reduced to 40 x 30, where 30 / 24 gives radius 1; 1920 x 1080 becomes 240
  // x 135 with radius 5.
  const int radius = std::max(1, std::min(reduced.width, reduced.height) / kBlurRadiusDivisor);
  for (int pass = 0; pass < kBlurPasses; ++pass) {
    BoxPass(&reduced, radius, true);
    BoxPass(&reduced, radius, false);
  }
  for (std::uint8_t& byte : reduced.pixels)
    byte = static_cast<std::uint8_t>(byte * kDarkeningNumerator / kDarkeningDenominator);
  const std::vector<std::uint8_t> background = FourBytesOf(reduced, 0, 0, reduced.width, reduced.height);
  Resample(background.data(), reduced.width, reduced.height, reduced.width * 4, canvas->pixels.data(),
           frameWidth, frameHeight, canvas->Stride());
  for (int row = 0; row < height; ++row) {
    std::memcpy(canvas->Row(geometry.placeY + row) + std::size_t(geometry.placeX) * 3, picture.Row(row),
                std::size_t(width) * 3);
  }
}

}  // namespace molvane::pictures
