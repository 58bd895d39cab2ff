// The Motion-JPEG encoder's files decoded back by the system's JPEG decoder: the size and
// the fidelity follow the quality, every size and layout of frame decodes to its pixels.
// Its tables, plain C++, are tested natively too (jpeg_tables_test.cpp).
#include "jpeg_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "com_test.h"
#include "png_writer.h"
#include "test_files.h"

namespace molvane::render {
namespace {

using molvane::testing::ComTest;
using molvane::testing::DecodePicture;
using molvane::testing::TemporaryFolder;

using JpegEncoder = ComTest;

// Smooth colour under fine detail, as in a photo: noise on a gradient.
Bitmap DetailedPicture(int width, int height, bool noiseOnly = false) {
  Bitmap bitmap(width, height);
  unsigned seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>(seed >> 24);
      std::uint8_t* pixel = bitmap.Row(y) + x * 3;
      pixel[0] = static_cast<std::uint8_t>(noiseOnly ? noise : 40 + x * 150 / width + noise % 48);
      pixel[1] = static_cast<std::uint8_t>(noiseOnly ? noise ^ 0x5a : 60 + y * 120 / height + noise % 48);
      pixel[2] = static_cast<std::uint8_t>(noiseOnly ? noise ^ 0xa5
                                                     : 90 + (x + y) * 60 / (width + height) + noise % 48);
    }
  }
  return bitmap;
}

JpegPixels TopDown(const Bitmap& bitmap) {
  return {bitmap.pixels.data(), bitmap.Stride(), bitmap.width, bitmap.height, 3};
}

// The JPEG written to a file and decoded there by the system.
::testing::AssertionResult Decoded(const std::vector<std::uint8_t>& jpeg, Bitmap* bitmap) {
  TemporaryFolder folder;
  const std::wstring path = folder.File(L"frame.jpg");
  HRESULT result = WriteWholeFile(path, jpeg);
  if (SUCCEEDED(result)) result = DecodePicture(path, bitmap);
  if (FAILED(result))
    return ::testing::AssertionFailure() << "the JPEG does not decode: " << std::hex << result;
  return ::testing::AssertionSuccess();
}

double MeanDifference(const Bitmap& first, const Bitmap& second) {
  long long total = 0;
  for (std::size_t index = 0; index < first.pixels.size(); ++index)
    total += std::abs(int(first.pixels[index]) - int(second.pixels[index]));
  return double(total) / double(first.pixels.size());
}

// The same for the brightness alone, which the encoder keeps at full resolution.
double MeanLumaDifference(const Bitmap& first, const Bitmap& second) {
  double total = 0;
  for (std::size_t index = 0; index < first.pixels.size(); index += 3) {
    const auto luma = [index](const Bitmap& bitmap) {
      const std::uint8_t* pixel = &bitmap.pixels[index];
      return 0.114 * pixel[0] + 0.587 * pixel[1] + 0.299 * pixel[2];
    };
    total += std::abs(luma(first) - luma(second));
  }
  return total / double(first.pixels.size() / 3);
}

TEST_F(JpegEncoder, SizeAndFidelityFollowTheQuality) {
  const Bitmap picture = DetailedPicture(160, 120);
  const struct {
    int quality;
    double largestDifference;  // mean over the bytes, against the picture
  } cases[] = {{1, 20}, {10, 14}, {50, 10}, {75, 8}, {90, 4}, {100, 1}};
  std::size_t previousSize = 0;
  double previousDifference = 255;
  for (const auto& entry : cases) {
    SCOPED_TRACE("quality " + std::to_string(entry.quality));
    std::vector<std::uint8_t> jpeg;
    EncodeJpeg(TopDown(picture), entry.quality, &jpeg);
    Bitmap decoded;
    ASSERT_TRUE(Decoded(jpeg, &decoded));
    ASSERT_EQ(decoded.width, 160);
    ASSERT_EQ(decoded.height, 120);
    const double difference = MeanDifference(decoded, picture);
    EXPECT_GT(jpeg.size(), previousSize);
    EXPECT_LT(difference, previousDifference);
    EXPECT_LT(difference, entry.largestDifference);
    previousSize = jpeg.size();
    previousDifference = difference;
  }
}

// Sizes that are and are not whole 16 x 16 units, rows of 3 and 4 bytes, top row first
// and last: one picture, one file, and that file the picture.
TEST_F(JpegEncoder, EveryShapeAndLayoutGivesThePicture) {
  for (const auto& size : {std::pair{1, 1}, {7, 5}, {16, 16}, {17, 9}, {33, 47}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    const Bitmap picture = DetailedPicture(size.first, size.second);
    std::vector<std::uint8_t> expected;
    EncodeJpeg(TopDown(picture), 100, &expected);
    Bitmap decoded;
    ASSERT_TRUE(Decoded(expected, &decoded));
    ASSERT_EQ(decoded.width, size.first);
    ASSERT_EQ(decoded.height, size.second);
    EXPECT_LT(MeanDifference(decoded, picture), 2.5);

    for (const int pixelBytes : {3, 4}) {
      const int stride = (size.first * pixelBytes + 3) / 4 * 4;
      std::vector<std::uint8_t> bottomUp(std::size_t(stride) * size.second, 0xee);
      for (int y = 0; y < size.second; ++y) {
        for (int x = 0; x < size.first; ++x)
          std::copy_n(picture.Row(y) + x * 3, 3,
                      &bottomUp[std::size_t(size.second - 1 - y) * stride + x * pixelBytes]);
      }
      const JpegPixels pixels = {bottomUp.data() + std::size_t(size.second - 1) * stride, -stride, size.first,
                                 size.second, pixelBytes};
      std::vector<std::uint8_t> jpeg;
      EncodeJpeg(pixels, 100, &jpeg);
      EXPECT_EQ(jpeg, expected) << pixelBytes << " bytes a pixel, bottom row first";
    }
  }
}

// Noise is the most a picture costs: at quality 100 it stays within the budget a frame
// has in the video, the RGB24 frame's bytes.
TEST_F(JpegEncoder, NoiseAtTheHighestQualityTakesLessThanTheFrame) {
  const Bitmap noise = DetailedPicture(256, 256, true);
  std::vector<std::uint8_t> jpeg;
  EncodeJpeg(TopDown(noise), 100, &jpeg);
  EXPECT_LT(jpeg.size(), noise.pixels.size() * 3 / 4);
  Bitmap decoded;
  ASSERT_TRUE(Decoded(jpeg, &decoded));
  EXPECT_LT(MeanLumaDifference(decoded, noise), 1)
      << "the brightness is kept; the colour is halved both ways";
}

}  // namespace
}  // namespace molvane::render
