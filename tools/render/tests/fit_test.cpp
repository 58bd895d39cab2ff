// Where pictures land in a frame and how they are scaled: the arithmetic of the three
// fits, of the part worth decoding, and of the resampler, without decoding anything.
#include "fit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "blur_fill.h"
#include "resample.h"

namespace molvane::render {
namespace {

TEST(FitGeometry, PlacesPicturesOfEveryShape) {
  const struct {
    int width, height;
    FitMode fit;
    FitGeometry expected;
  } cases[] = {
      {640, 240, FitMode::Letterbox, {320, 120, 0, 0, 320, 120, 0, 60}},
      {240, 240, FitMode::Letterbox, {240, 240, 0, 0, 240, 240, 40, 0}},
      {640, 480, FitMode::Letterbox, {320, 240, 0, 0, 320, 240, 0, 0}},
      {640, 240, FitMode::Crop, {640, 240, 160, 0, 320, 240, 0, 0}},
      {240, 480, FitMode::Crop, {320, 640, 0, 200, 320, 240, 0, 0}},
      {640, 240, FitMode::Stretch, {320, 240, 0, 0, 320, 240, 0, 0}},
      {10000, 1, FitMode::Letterbox, {320, 1, 0, 0, 320, 1, 0, 119}},  // never 0 rows
  };
  for (const auto& entry : cases) {
    const FitGeometry actual = ComputeFit(entry.width, entry.height, entry.fit);
    const FitGeometry& expected = entry.expected;
    const std::string name = std::to_string(entry.width) + "x" + std::to_string(entry.height);
    EXPECT_EQ(actual.scaledWidth, expected.scaledWidth) << name;
    EXPECT_EQ(actual.scaledHeight, expected.scaledHeight) << name;
    EXPECT_EQ(actual.sourceX, expected.sourceX) << name;
    EXPECT_EQ(actual.sourceY, expected.sourceY) << name;
    EXPECT_EQ(actual.copyWidth, expected.copyWidth) << name;
    EXPECT_EQ(actual.copyHeight, expected.copyHeight) << name;
    EXPECT_EQ(actual.placeX, expected.placeX) << name;
    EXPECT_EQ(actual.placeY, expected.placeY) << name;
  }
}

// --fit blur: the picture exactly where the letterbox puts it, the bars a darkened blur of
// the picture (a flat picture's bars its colour halved; each bar follows the picture's side
// nearest to it), and a picture that fills the frame as the crop gives it.
TEST(BlurFit, ThePictureOverADarkenedBlurOfItself) {
  const FrameFormat format;                                   // 320 x 240
  auto pixel = [&format](const Frame& frame, int x, int y) {  // top-down coordinates
    const std::uint8_t* at = frame.data() + std::size_t(format.height - 1 - y) * format.Stride() + x * 3;
    return std::vector<int>{at[0], at[1], at[2]};
  };
  Bitmap flat(640, 160);  // 4:1: bars of 80 rows above and below
  for (std::size_t index = 0; index < flat.pixels.size(); index += 3) {
    flat.pixels[index] = 50, flat.pixels[index + 1] = 100, flat.pixels[index + 2] = 201;
  }
  const Frame flatFrame = FitBitmap(flat, FitMode::Blur, format);
  EXPECT_FALSE(flatFrame == FitBitmap(flat, FitMode::Letterbox, format)) << "the bars are not black";
  const struct {
    int x, y;
    std::vector<int> expected;
  } flatPixels[] = {{0, 0, {25, 50, 100}},   {319, 79, {25, 50, 100}},   {160, 239, {25, 50, 100}},
                    {0, 80, {50, 100, 201}}, {319, 159, {50, 100, 201}}, {160, 120, {50, 100, 201}}};
  for (const auto& entry : flatPixels) {
    EXPECT_EQ(pixel(flatFrame, entry.x, entry.y), entry.expected) << entry.x << ", " << entry.y;
  }
  // Top half white, bottom half black: the bar above is lighter than the bar below, and
  // every bar pixel is at most half the picture's brightest.
  Bitmap halves(640, 160);
  for (int y = 0; y < 80; ++y) std::memset(halves.Row(y), 255, std::size_t(halves.Stride()));
  const Frame halvesFrame = FitBitmap(halves, FitMode::Blur, format);
  const Frame letterboxed = FitBitmap(halves, FitMode::Letterbox, format);
  for (int y = 80; y < 160; ++y) {
    for (int x = 0; x < 320; x += 53)
      EXPECT_EQ(pixel(halvesFrame, x, y), pixel(letterboxed, x, y)) << x << ", " << y;
  }
  EXPECT_GT(pixel(halvesFrame, 160, 0)[0], pixel(halvesFrame, 160, 239)[0]);
  for (int y : {0, 40, 79, 160, 200, 239}) {
    EXPECT_LE(pixel(halvesFrame, 160, y)[0], 255 / 2) << y;
  }
  // A picture of the frame's proportions leaves no bar: as the crop.
  Bitmap filling(640, 480);
  for (std::size_t index = 0; index < filling.pixels.size(); ++index)
    filling.pixels[index] = static_cast<std::uint8_t>(index * 7);
  EXPECT_TRUE(FitBitmap(filling, FitMode::Blur, format) == FitBitmap(filling, FitMode::Crop, format));
  EXPECT_FALSE(LeavesBars(ComputeFit(640, 480, FitMode::Blur, format), format.width, format.height));
}

TEST(Resample, SameSizeCopiesAndFlatStaysFlat) {
  const int width = 5, height = 3;
  std::vector<std::uint8_t> source(width * height * 4);
  for (std::size_t index = 0; index < source.size(); ++index)
    source[index] = static_cast<std::uint8_t>(index * 13);
  std::vector<std::uint8_t> copy(width * height * 3);
  Resample(source.data(), width, height, width * 4, copy.data(), width, height, width * 3);
  for (int pixel = 0; pixel < width * height; ++pixel) {
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(copy[pixel * 3 + channel], source[pixel * 4 + channel]);
  }
  const std::vector<std::uint8_t> flat(7 * 9 * 4, 200);
  for (const auto& size : {std::pair{3, 4}, std::pair{20, 31}, std::pair{1, 1}}) {
    std::vector<std::uint8_t> out(size.first * size.second * 3);
    Resample(flat.data(), 7, 9, 7 * 4, out.data(), size.first, size.second, size.first * 3);
    for (std::uint8_t value : out) EXPECT_EQ(value, 200);
  }
}

TEST(DecodePlan, DecodesOnlyWhatShowsAtBoundedSize) {
  // Stored W x H in an orientation: what part is decoded, and at what size, for 320 x 240.
  const struct {
    int width, height, orientation;
    FitMode fit;
    PixelRect stored;
    int decodedWidth, decodedHeight;
  } cases[] = {
      {640, 480, 1, FitMode::Letterbox, {0, 0, 640, 480}, 640, 480},       // within 4 times: whole
      {4000, 3000, 1, FitMode::Letterbox, {0, 0, 4000, 3000}, 1280, 960},  // at most 4 times its place
      {4000, 1000, 1, FitMode::Crop, {1333, 0, 1334, 1000}, 1280, 960},    // only the middle that shows
      {3000, 4000, 6, FitMode::Letterbox, {0, 0, 3000, 4000}, 960, 1280},  // turned: its sides swap
      {16384, 2, 1, FitMode::Crop, {8190, 0, 4, 2}, 4, 2},                 // never enlarged before the cut
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(std::to_string(entry.width) + " x " + std::to_string(entry.height));
    const DecodePlan plan =
        PlanDecode(entry.width, entry.height, entry.orientation, entry.fit, kDefaultFrameFormat);
    EXPECT_EQ(plan.stored.x, entry.stored.x);
    EXPECT_EQ(plan.stored.y, entry.stored.y);
    EXPECT_EQ(plan.stored.width, entry.stored.width);
    EXPECT_EQ(plan.stored.height, entry.stored.height);
    EXPECT_EQ(plan.decodedWidth, entry.decodedWidth);
    EXPECT_EQ(plan.decodedHeight, entry.decodedHeight);
  }
}

}  // namespace
}  // namespace molvane::render
