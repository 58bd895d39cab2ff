// PNG output decoded back through WIC gives the same pixels.
#include "png_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "avi_reader.h"
#include "com_test.h"
#include "png_mark.h"
#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using molvane::testing::ComTest;
using molvane::testing::DecodePicture;
using molvane::testing::TemporaryFolder;
using molvane::testing::Wic;

using PngWriter = ComTest;

TEST_F(PngWriter, WritesEveryPixelAsGiven) {
  // A row is 7 * 3 = 21 bytes here, where a layout padded to four bytes would take 24, so a writer
  // that assumed padding would shear the picture.
  Bitmap bitmap(7, 5);  // odd sizes: rows are not padded in our layout
  for (std::size_t index = 0; index < bitmap.pixels.size(); ++index) {
    // 37 is odd, so the 105 values taken modulo 256 are all different (11, 48, 85 and so on) and a
    // swapped channel or a shifted row cannot go unnoticed.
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

// The tool's own PNGs carry the mark a folder is read by; a picture written otherwise does not.
TEST_F(PngWriter, MarksTheToolsOwnPngsAndOnlyThem) {
  TemporaryFolder folder;
  const std::wstring own = folder.File(L"own.png"), other = folder.File(L"other.png");
  ASSERT_EQ(WritePng(Wic().Get(), own, Bitmap(3, 2)), S_OK);
  // The same size and container format through the general writer, so the mark is the difference
  // under test.
  ASSERT_EQ(WritePicture(Wic().Get(), other, GUID_ContainerFormatPng, Bitmap(3, 2)), S_OK);
  for (const auto& [path, marked] : {std::pair{own, true}, std::pair{other, false}}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(molvane::testing::ReadWholeFile(Utf8(path), &bytes));
    EXPECT_EQ(IsMarkedPng(bytes.data(), bytes.size()), marked) << Utf8(path);
    const std::string text(bytes.begin(), bytes.end());
    // The zero byte is appended as a single char, because a literal holding it would be cut there
    // when converted to std::string.
    EXPECT_EQ(text.find(std::string("tEXtSoftware") + '\0' + "molvane-render") != std::string::npos, marked);
    Bitmap decoded;
    EXPECT_EQ(DecodePicture(path, &decoded), S_OK) << "the chunk keeps the file a PNG every reader takes";
  }
  // Input that is not a PNG has to be refused and left at its length, with no chunk appended.
  std::vector<std::uint8_t> notPng = {'G', 'I', 'F', '8'};
  EXPECT_FALSE(MarkPng(&notPng));
  EXPECT_EQ(notPng.size(), 4u);
}

TEST_F(PngWriter, FailsForAnUnwritablePath) {
  TemporaryFolder folder;
  // The parent folder does not exist, so the file cannot be created.
  EXPECT_TRUE(FAILED(WritePng(Wic().Get(), folder.File(L"no-such-folder\\out.png"), Bitmap(2, 2))));
}

}  // namespace
}  // namespace molvane::render
