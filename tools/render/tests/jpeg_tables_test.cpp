// The JPEG encoder's quantisation tables, and its files' structure for every shape and
// layout: plain C++, run natively and under the sanitizers too. The files decoded back by
// the system's decoder are tested under Wine (jpeg_encoder_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "jpeg_encoder.h"

namespace molvane::render {
namespace {

TEST(JpegEncoder, TablesScaleFromTheStandardsExampleAtFifty) {
  EXPECT_EQ(JpegQuantisationTable(false, 50)[0], 16);
  EXPECT_EQ(JpegQuantisationTable(false, 50)[63], 99);
  EXPECT_EQ(JpegQuantisationTable(true, 50)[0], 17);
  for (const bool chrominance : {false, true}) {
    for (int index = 0; index < 64; ++index) {
      EXPECT_EQ(JpegQuantisationTable(chrominance, 100)[index], 1);
      EXPECT_EQ(JpegQuantisationTable(chrominance, 1)[index], 255) << "the largest baseline value";
      EXPECT_EQ(JpegQuantisationTable(chrominance, 0)[index], 255) << "clamped to 1";
    }
  }
}

// Sizes that are and are not whole 16 x 16 units, rows of 3 and 4 bytes, top row first and
// last: the encoder reads only the pixels it is given (the sanitizers see any byte past
// them), the frame header states the size, and the file ends where it should.
TEST(JpegEncoder, EveryShapeAndLayoutGivesAWholeFile) {
  for (const auto& size : {std::pair{1, 1}, {7, 5}, {16, 16}, {17, 9}, {33, 47}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    for (const int pixelBytes : {3, 4}) {
      for (const bool bottomUp : {false, true}) {
        const int stride = size.first * pixelBytes;  // no padding: a read past a row's end is a fault
        std::vector<std::uint8_t> pixels(std::size_t(stride) * size.second);
        for (std::size_t index = 0; index < pixels.size(); ++index)
          pixels[index] = static_cast<std::uint8_t>(index * 37);
        const JpegPixels layout = {
            bottomUp ? pixels.data() + std::size_t(size.second - 1) * stride : pixels.data(),
            bottomUp ? -stride : stride, size.first, size.second, pixelBytes};
        std::vector<std::uint8_t> jpeg;
        EncodeJpeg(layout, 90, &jpeg);
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_EQ(jpeg[0], 0xff);
        EXPECT_EQ(jpeg[1], 0xd8) << "start of image";
        EXPECT_EQ(jpeg[jpeg.size() - 2], 0xff);
        EXPECT_EQ(jpeg[jpeg.size() - 1], 0xd9) << "end of image";
        std::size_t frame = 2;
        while (frame + 9 < jpeg.size() && !(jpeg[frame] == 0xff && jpeg[frame + 1] == 0xc0))
          frame += 2 + (std::size_t(jpeg[frame + 2]) << 8 | jpeg[frame + 3]);
        ASSERT_LT(frame + 9, jpeg.size()) << "no baseline frame header";
        EXPECT_EQ(jpeg[frame + 5] << 8 | jpeg[frame + 6], size.second);
        EXPECT_EQ(jpeg[frame + 7] << 8 | jpeg[frame + 8], size.first);
      }
    }
  }
}

}  // namespace
}  // namespace molvane::render
