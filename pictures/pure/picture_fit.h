// Where a picture lands in a frame, and the pixel work of putting it there: the three fits,
// the part of a large picture worth decoding, and the decoded part turned upright and
// scaled into its place. Plain C++: the decoding itself is the WIC part's work.
#pragma once

#include <cstdint>
#include <vector>

#include "exif_orientation.h"
#include "picture_frame.h"

namespace molvane::pictures {

enum class FitMode { Letterbox, Crop, Stretch };

// Where a picture of the given size lands in a frame: scaled to scaledWidth x
// scaledHeight, the part from (sourceX, sourceY) of copyWidth x copyHeight is placed
// at (placeX, placeY); the rest of the frame is black.
struct FitGeometry {
  int scaledWidth, scaledHeight;
  int sourceX, sourceY;
  int copyWidth, copyHeight;
  int placeX, placeY;
};
FitGeometry ComputeFit(int pictureWidth, int pictureHeight, FitMode fit,
                       const FrameFormat& format = kDefaultFrameFormat);

// How many times the size it takes in the frame a picture is decoded at, at most, before
// our own filter reduces it.
constexpr int kOversampling = 4;

// What to decode of a stored picture (in its stored orientation) for it to fill its place:
// only the part that shows, and that at most kOversampling times the size it takes, so
// memory stays bounded whatever the picture's size.
struct DecodePlan {
  FitGeometry geometry;  // of the upright picture
  PixelRect stored;      // the stored pixels that show
  int decodedWidth;      // the size to decode them at, in the stored orientation
  int decodedHeight;
};
DecodePlan PlanDecode(int storedWidth, int storedHeight, int orientation, FitMode fit,
                      const FrameFormat& format);

// The decoded part (pixels of 4 bytes: blue, green, red, unused; decodedWidth x
// decodedHeight in the stored orientation) turned upright and scaled into its place in a
// frame that is black elsewhere.
Frame PlaceDecoded(const std::vector<std::uint8_t>& decoded, const DecodePlan& plan, int orientation,
                   const FrameFormat& format);

// A whole bitmap fitted into a frame of the format.
Frame FitBitmap(const Bitmap& bitmap, FitMode fit, const FrameFormat& format);

}  // namespace molvane::pictures
