// The frames as YUV 4:2:0: the reference's values for the colours whose values are known,
// every vector path byte for byte against it, and the stream's header.
#include <gtest/gtest.h>

#include <algorithm>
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

// A frame of 2x2 blocks, `across` a row of blocks and `down` rows of them, each block's four
// pixels (top left, top right, bottom left, bottom right; B, G, R) given by `paint`.
template <typename Paint>
TestFrame BlockFrame(int across, int down, int bytesPerPixel, Paint paint) {
  TestFrame frame;
  frame.layout = {2 * across, 2 * down, bytesPerPixel, (std::size_t(2 * across) * bytesPerPixel + 3) / 4 * 4};
  frame.bytes.assign(frame.layout.stride * frame.layout.height, 0);
  std::uint8_t pixels[4][3];
  for (int blockRow = 0; blockRow < down; ++blockRow) {
    for (int block = 0; block < across; ++block) {
      paint(std::int64_t(blockRow) * across + block, pixels);
      for (int pixel = 0; pixel < 4; ++pixel) {
        // The picture's top row is the frame's last.
        const std::size_t row = std::size_t(2 * down - 1 - (2 * blockRow + pixel / 2));
        std::uint8_t* at = frame.bytes.data() + row * frame.layout.stride +
                           std::size_t(2 * block + pixel % 2) * bytesPerPixel;
        at[0] = pixels[pixel][0], at[1] = pixels[pixel][1], at[2] = pixels[pixel][2];
      }
    }
  }
  return frame;
}

// Whether every vector path this processor runs turns `frame` into the reference's bytes.
::testing::AssertionResult ConvertersEqualTheReference(const TestFrame& frame, Matrix matrix) {
  int count = 0;
  const Converter* const* converters = SupportedConverters(&count);
  std::vector<std::uint8_t> wanted(PlanesBytes(frame.layout.width, frame.layout.height));
  std::vector<std::uint8_t> got(wanted.size());
  ConvertFrame(kReferenceConverter, frame.bytes.data(), frame.layout, matrix, wanted.data());
  for (int index = 1; index < count; ++index) {
    ConvertFrame(*converters[index], frame.bytes.data(), frame.layout, matrix, got.data());
    const auto difference = std::mismatch(got.begin(), got.end(), wanted.begin());
    if (difference.first != got.end()) {
      return ::testing::AssertionFailure()
             << converters[index]->name << " differs at plane byte " << difference.first - got.begin() << ": "
             << int(*difference.first) << " for " << int(*difference.second);
    }
  }
  return ::testing::AssertionSuccess();
}

// Every converter built that this processor does not run is named, with the reason.
void ReportConvertersNotRun() {
  int built = 0, count = 0;
  const Converter* const* all = BuiltConverters(&built);
  const Converter* const* supported = SupportedConverters(&count);
  for (int index = 0; index < built; ++index) {
    if (std::find(supported, supported + count, all[index]) == supported + count) {
      std::printf("not run: %s (this processor or its system lacks its instructions)\n", all[index]->name);
    }
  }
}

// Beyond random frames, the cases that reach the ends of every sum: every 24-bit colour as
// a block of four equal pixels (every Y there is, and U and V of four times each colour),
// and every block whose twelve channels are each 0 or 255 (each sum's extremes, in every
// mixture of signs). The rows are 4094 pixels wide, so the columns past the widest path's
// last step go through the narrower paths it hands them to.
TEST(YuvConversion, EveryConverterEqualsTheReferenceOnEveryColourAndEveryExtremeBlock) {
  ReportConvertersNotRun();
  constexpr std::int64_t kColours = std::int64_t(1) << 24;
  constexpr int kAcross = 2047, kDown = 64;
  for (int bytesPerPixel : {3, 4}) {
    for (Matrix matrix : {Matrix::Bt601, Matrix::Bt709}) {
      SCOPED_TRACE(testing::Message()
                   << bytesPerPixel * 8 << " bits" << (matrix == Matrix::Bt709 ? " 709" : " 601"));
      for (std::int64_t first = 0; first < kColours; first += kAcross * kDown) {
        const TestFrame frame = BlockFrame(
            kAcross, kDown, bytesPerPixel, [first](std::int64_t block, std::uint8_t(&pixels)[4][3]) {
              const std::int64_t colour = (first + block) % kColours;
              for (std::uint8_t* pixel : pixels) {
                pixel[0] = std::uint8_t(colour), pixel[1] = std::uint8_t(colour >> 8);
                pixel[2] = std::uint8_t(colour >> 16);
              }
            });
        ASSERT_TRUE(ConvertersEqualTheReference(frame, matrix)) << "colours from " << first;
      }
      const TestFrame extremes =
          BlockFrame(65, 64, bytesPerPixel, [](std::int64_t block, std::uint8_t(&pixels)[4][3]) {
            for (int channel = 0; channel < 12; ++channel) {
              pixels[channel / 3][channel % 3] = (block >> channel) & 1 ? 255 : 0;
            }
          });
      EXPECT_TRUE(ConvertersEqualTheReference(extremes, matrix)) << "extreme blocks";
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
