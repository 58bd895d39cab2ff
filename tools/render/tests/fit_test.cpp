// Where pictures land in a frame and how they are scaled: the arithmetic of the three
// fits, of the part worth decoding, and of the resampler, without decoding anything.
#include "fit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
