// The frames as YUV 4:2:0: the reference's values for the colours whose values are known,
// every vector path byte for byte against it, and the stream's header.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "y4m_header.h"
#include "yuv_conversion.h"

namespace molvane::render::yuv {
namespace {

// A frame of one colour (B, G, R), 3 or 4 bytes a pixel, rows padded to 4 bytes.
struct TestFrame {
  FrameLayout layout;
  std::vector<std::uint8_t> bytes;
};

TestFrame MakeFrame(int width, int height, int bytesPerPixel, unsigned seed) {
  TestFrame frame;
  frame.layout = {width, height, bytesPerPixel, (std::size_t(width) * bytesPerPixel + 3) / 4 * 4};
  frame.bytes.resize(frame.layout.stride * height);
  std::mt19937 random(seed);
  for (std::uint8_t& byte : frame.bytes) byte = static_cast<std::uint8_t>(random());
  return frame;
}

TEST(YuvConversion, KnownColoursGiveTheirLimitedRangeValues) {
  const struct {
    std::uint8_t blue, green, red;
    Matrix matrix;
    std::uint8_t y, u, v;
  } cases[] = {
      {0, 0, 0, Matrix::Bt601, 16, 128, 128},        {255, 255, 255, Matrix::Bt601, 235, 128, 128},
      {128, 128, 128, Matrix::Bt601, 126, 128, 128}, {0, 0, 255, Matrix::Bt601, 81, 90, 240},
      {0, 255, 0, Matrix::Bt601, 145, 54, 34},       {255, 0, 0, Matrix::Bt601, 41, 240, 110},
      {0, 0, 0, Matrix::Bt709, 16, 128, 128},        {255, 255, 255, Matrix::Bt709, 235, 128, 128},
      {0, 0, 255, Matrix::Bt709, 63, 102, 240},      {0, 255, 0, Matrix::Bt709, 173, 42, 26},
      {255, 0, 0, Matrix::Bt709, 32, 240, 118},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(testing::Message() << int(entry.red) << "," << int(entry.green) << "," << int(entry.blue)
                                    << (entry.matrix == Matrix::Bt709 ? " 709" : " 601"));
    TestFrame frame = MakeFrame(2, 2, 3, 0);
    for (int pixel = 0; pixel < 2; ++pixel) {
      for (std::size_t row = 0; row < 2; ++row) {
        std::uint8_t* at = frame.bytes.data() + row * frame.layout.stride + pixel * 3;
        at[0] = entry.blue, at[1] = entry.green, at[2] = entry.red;
      }
    }
    std::uint8_t planes[6];
    ConvertFrame(kReferenceConverter, frame.bytes.data(), frame.layout, entry.matrix, planes);
    EXPECT_EQ(planes[0], entry.y);
    EXPECT_EQ(planes[3], entry.y);
    EXPECT_EQ(planes[4], entry.u);
    EXPECT_EQ(planes[5], entry.v);
  }
  EXPECT_EQ(MatrixForHeight(719), Matrix::Bt601);
  EXPECT_EQ(MatrixForHeight(720), Matrix::Bt709);
}

TEST(YuvConversion, PicturesTopRowComesFirstAndChromaAveragesItsBlock) {
  // 2 x 2: the picture's top row (the frame's last) white, its bottom row black.
  TestFrame frame = MakeFrame(2, 2, 4, 0);
  for (std::size_t index = 0; index < 8; ++index) frame.bytes[index] = 0;
  for (std::size_t index = 8; index < 16; ++index) frame.bytes[index] = 255;
  std::uint8_t planes[6];
  ConvertFrame(kReferenceConverter, frame.bytes.data(), frame.layout, Matrix::Bt601, planes);
  EXPECT_EQ((std::vector<int>(planes, planes + 6)), (std::vector<int>{235, 235, 16, 16, 128, 128}));
}

// Every vector path this processor runs equals the reference byte for byte, whatever the size
// (the columns the vectors leave to the reference included) and the pixel's bytes.
TEST(YuvConversion, EveryConverterEqualsTheReference) {
  int built = 0, count = 0;
  BuiltConverters(&built);
  const Converter* const* converters = SupportedConverters(&count);
  ASSERT_GE(count, 1);
  EXPECT_EQ(converters[0], &kReferenceConverter);
  if (count < built) std::printf("%d of the %d converters built do not run here\n", built - count, built);
  const struct {
    int width, height;
  } sizes[] = {{2, 2}, {4, 2}, {6, 4}, {8, 8}, {10, 6}, {30, 2}, {320, 240}, {642, 362}, {1920, 8}};
  for (int index = 0; index < count; ++index) {
    for (const auto& size : sizes) {
      for (int bytesPerPixel : {3, 4}) {
        for (Matrix matrix : {Matrix::Bt601, Matrix::Bt709}) {
          SCOPED_TRACE(testing::Message() << converters[index]->name << " " << size.width << "x"
                                          << size.height << " " << bytesPerPixel * 8 << " bits");
          const TestFrame frame = MakeFrame(size.width, size.height, bytesPerPixel, unsigned(size.width));
          std::vector<std::uint8_t> wanted(PlanesBytes(size.width, size.height));
          std::vector<std::uint8_t> got(wanted.size(), 0xAA);
          ConvertFrame(kReferenceConverter, frame.bytes.data(), frame.layout, matrix, wanted.data());
          ConvertFrame(*converters[index], frame.bytes.data(), frame.layout, matrix, got.data());
          ASSERT_TRUE(got == wanted);
        }
      }
    }
  }
}

TEST(YuvConversion, TheStreamsHeaderNamesSizeRateSitingRangeAndMatrix) {
  EXPECT_EQ(Y4mHeader(320, 240, 400000, Matrix::Bt601),
            "YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED XCOLORMATRIX=BT601\n");
  EXPECT_EQ(
      Y4mHeader(1920, 1080, 333667, Matrix::Bt709),
      "YUV4MPEG2 W1920 H1080 F10000000:333667 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED XCOLORMATRIX=BT709\n");
  // The longest line a reader takes: 8192 x 8192 at 0.3 frames a second leaves out A1:1.
  EXPECT_EQ(Y4mHeader(8192, 8192, 33333333, Matrix::Bt709),
            "YUV4MPEG2 W8192 H8192 F10000000:33333333 Ip C420jpeg XCOLORRANGE=LIMITED XCOLORMATRIX=BT709\n");
  EXPECT_LE(Y4mHeader(8192, 8192, 33333333, Matrix::Bt709).size(), kLongestY4mHeader);
  EXPECT_LE(Y4mHeader(8192, 8192, 99999999, Matrix::Bt709).size(), kLongestY4mHeader);
}

}  // namespace
}  // namespace molvane::render::yuv
