/*
 * Works out where a picture lands in a frame and puts its pixels there. ComputeFit gives the
 * geometry that both routes share. For a picture still to be decoded, PlanDecode maps the visible
 * part back to stored pixels and limits the decoded size, and PlaceDecoded later needs that same
 * plan and orientation. FitBitmap takes a bitmap already in memory and does the whole job in one
 * call.
 */
#include "picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "resampling.h"

namespace molvane::pictures {
namespace {

// a * b / c rounded to nearest, at least 1.
int ScaleRounded(int a, int b, int c) {
  // Half the divisor is added by doubling both terms, in 64 bits so the product does not overflow.
  // A picture 10000 x 1 fitted to width 320 would round to height 0, hence the minimum of 1.
  long long value = (2LL * a * b + c) / (2LL * c);
  return static_cast<int>(std::max(1LL, value));
}

// The upright picture's part that shows in the frame, in its own pixels: the whole
// picture, or for a crop the middle that the frame cuts out, taken before any enlarging.
PixelRect VisibleRect(int width, int height, const FitGeometry& geometry) {
  const double across = double(width) / geometry.scaledWidth, down = double(height) / geometry.scaledHeight;
  // Rounded outwards, so pixels only partly inside the cut are kept. Cropping 1920 x 1080 to 320 x
  // 240 scales to 427 x 240 with sourceX 53, which gives columns 238 up to 1678, a width of 1440.
  const int left = static_cast<int>(std::floor(geometry.sourceX * across));
  const int top = static_cast<int>(std::floor(geometry.sourceY * down));
  const int right = static_cast<int>(std::ceil((geometry.sourceX + geometry.copyWidth) * across));
  const int bottom = static_cast<int>(std::ceil((geometry.sourceY + geometry.copyHeight) * down));
  PixelRect rect = {std::min(left, width - 1), std::min(top, height - 1), 0, 0};
  rect.width = std::clamp(right - rect.x, 1, width - rect.x);
  rect.height = std::clamp(bottom - rect.y, 1, height - rect.y);
  return rect;
}

}  // namespace

FitGeometry ComputeFit(int width, int height, FitMode fit, const FrameFormat& format) {
  const int frameWidth = format.width, frameHeight = format.height;
  FitGeometry geometry = {frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, 0, 0};
  if (fit == FitMode::Stretch) return geometry;
  // Compared exactly: is the picture wider than the frame (4:3 by default)?
  const bool wider = 1LL * width * frameHeight >= 1LL * height * frameWidth;
  if (fit == FitMode::Letterbox) {
    // The wider picture fills the frame's width and gets bars above and below: 1920 x 1080 in 320
    // x 240 becomes 320 x 180 at placeY 30. An odd leftover row or column goes to the bottom or
    // right.
    if (wider) {
      geometry.scaledHeight = std::min(frameHeight, ScaleRounded(height, frameWidth, width));
    } else {
      geometry.scaledWidth = std::min(frameWidth, ScaleRounded(width, frameHeight, height));
    }
    geometry.copyWidth = geometry.scaledWidth;
    geometry.copyHeight = geometry.scaledHeight;
    geometry.placeX = (frameWidth - geometry.scaledWidth) / 2;
    geometry.placeY = (frameHeight - geometry.scaledHeight) / 2;
  } else {
    // Here the wider picture fills the height instead and overhangs at the sides, which the
    // centred source offset cuts off.
    if (wider) {
      geometry.scaledWidth = std::max(frameWidth, ScaleRounded(width, frameHeight, height));
    } else {
      geometry.scaledHeight = std::max(frameHeight, ScaleRounded(height, frameWidth, width));
    }
    geometry.sourceX = (geometry.scaledWidth - frameWidth) / 2;
    geometry.sourceY = (geometry.scaledHeight - frameHeight) / 2;
  }
  return geometry;
}

DecodePlan PlanDecode(int storedWidth, int storedHeight, int orientation, FitMode fit,
                      const FrameFormat& format) {
  const bool swaps = SwapsSides(orientation);
  const int width = swaps ? storedHeight : storedWidth;
  const int height = swaps ? storedWidth : storedHeight;
  DecodePlan plan;
  plan.geometry = ComputeFit(width, height, fit, format);
  plan.stored = StoredRect(VisibleRect(width, height, plan.geometry), width, height, orientation);
  // The geometry is upright but the decoder's sizes are in the stored orientation, so a quarter
  // turn exchanges the two sides.
  const int copyAcross = swaps ? plan.geometry.copyHeight : plan.geometry.copyWidth;
  const int copyDown = swaps ? plan.geometry.copyWidth : plan.geometry.copyHeight;
  // The stored size is the upper limit, so decoding never enlarges; a 320 x 180 place is decoded
  // at 1280 x 720 at most.
  plan.decodedWidth = std::min(plan.stored.width, copyAcross * kOversampling);
  plan.decodedHeight = std::min(plan.stored.height, copyDown * kOversampling);
  return plan;
}

Frame PlaceDecoded(const std::vector<std::uint8_t>& decoded, const DecodePlan& plan, int orientation,
                   const FrameFormat& format) {
  int uprightWidth = plan.decodedWidth, uprightHeight = plan.decodedHeight;
  const std::vector<std::uint8_t> upright = Upright(decoded, &uprightWidth, &uprightHeight, orientation);
  const FitGeometry& geometry = plan.geometry;
  Bitmap canvas(format.width, format.height);  // black bars where the picture does not reach
  // No source offset is applied, because the plan's stored rectangle has already cut the picture
  // to what shows.
  Resample(upright.data(), uprightWidth, uprightHeight, uprightWidth * 4,
           canvas.Row(geometry.placeY) + geometry.placeX * 3, geometry.copyWidth, geometry.copyHeight,
           canvas.Stride());
  return FrameFromBitmap(canvas, format);
}

Frame FitBitmap(const Bitmap& bitmap, FitMode fit, const FrameFormat& format) {
  const FitGeometry geometry = ComputeFit(bitmap.width, bitmap.height, fit, format);
  // The whole picture is scaled first and cut afterwards, so the source offsets count scaled
  // pixels.
  const Bitmap scaled = ResampleBitmap(bitmap, geometry.scaledWidth, geometry.scaledHeight);
  Bitmap canvas(format.width, format.height);  // black bars where the picture does not reach
  for (int y = 0; y < geometry.copyHeight; ++y) {
    std::memcpy(canvas.Row(geometry.placeY + y) + geometry.placeX * 3,
                scaled.Row(geometry.sourceY + y) + geometry.sourceX * 3, std::size_t(geometry.copyWidth) * 3);
  }
  return FrameFromBitmap(canvas, format);
}

}  // namespace molvane::pictures
