// PNG output decoded back through WIC gives the same pixels.
#include "png_writer.h"

#include <gtest/gtest.h>

#include "com_test.h"
#include "test_files.h"

namespace molvane::render {
namespace {

using molvane::testing::ComTest;
using molvane::testing::DecodePicture;
using molvane::testing::TemporaryFolder;
using molvane::testing::Wic;

using PngWriter = ComTest;

TEST_F(PngWriter, WritesEveryPixelAsGiven) {
  Bitmap bitmap(7, 5);  // odd sizes: rows are not padded in our layout
  for (std::size_t index = 0; index < bitmap.pixels.size(); ++index) {
    bitmap.pixels[index] = static_cast<std::uint8_t>(index * 37 + 11);
  }
  TemporaryFolder folder;
  const std::wstring path = folder.File(L"out.png");
  ASSERT_EQ(WritePng(Wic().Get(), path, bitmap), S_OK);
  Bitmap decoded;
  ASSERT_EQ(DecodePicture(path, &decoded), S_OK);
  EXPECT_EQ(decoded.width, 7);
  EXPECT_EQ(decoded.height, 5);
  EXPECT_EQ(decoded.pixels, bitmap.pixels);
}

TEST_F(PngWriter, FailsForAnUnwritablePath) {
  TemporaryFolder folder;
  EXPECT_TRUE(FAILED(WritePng(Wic().Get(), folder.File(L"no-such-folder\\out.png"), Bitmap(2, 2))));
}

}  // namespace
}  // namespace molvane::render
