// Pictures into frames: every WIC format, the three fits, and the bottom-up BGR layout.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "avi_reader.h"
#include "com_test.h"
#include "label_font.h"
#include "picture_decoder.h"
#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using molvane::testing::ComTest;
using molvane::testing::EncodePicture;
using molvane::testing::TemporaryFolder;
using molvane::testing::Wic;

constexpr Color kRed = {0, 0, 255}, kGreen = {0, 255, 0}, kBlue = {255, 0, 0}, kWhite = {255, 255, 255};

// Vertical bands of equal width, one colour each.
Bitmap Bands(int width, int height, std::vector<Color> colors) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color& color = colors[x * colors.size() / width];
      std::uint8_t* pixel = bitmap.Row(y) + x * 3;
      pixel[0] = color.blue;
      pixel[1] = color.green;
      pixel[2] = color.red;
    }
  }
  return bitmap;
}

// The pixel at (x, y) counted from the top of the picture, read from a bottom-up frame.
Color At(const Frame& frame, int x, int y) {
  const std::uint8_t* pixel = frame.data() + std::size_t(kFrameHeight - 1 - y) * kFrameStride + x * 3;
  return {pixel[0], pixel[1], pixel[2]};
}

void ExpectNear(Color actual, Color expected, int tolerance, const std::string& where) {
  EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
  EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
  EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
}

Frame Fit(const Bitmap& picture, FitMode fit, TemporaryFolder& folder) {
  const std::wstring path = folder.File(L"picture.png");
  EXPECT_EQ(EncodePicture(path, GUID_ContainerFormatPng, picture), S_OK);
  Frame frame;
  std::string error;
  EXPECT_EQ(LoadPicture(Wic().Get(), path, fit, &frame, &error), S_OK) << error;
  return frame;
}

using PictureLoading = ComTest;

TEST_F(PictureLoading, FramesAreBottomUpBlueGreenRed) {
  // Top half red, bottom half blue, at exactly the frame size: no scaling involved.
  Bitmap picture(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const Color color = y < kFrameHeight / 2 ? kRed : kBlue;
      std::uint8_t* pixel = picture.Row(y) + x * 3;
      pixel[0] = color.blue;
      pixel[1] = color.green;
      pixel[2] = color.red;
    }
  }
  TemporaryFolder folder;
  const Frame frame = Fit(picture, FitMode::Letterbox, folder);
  ASSERT_EQ(frame.size(), kFrameBytes);
  // Byte 0 is the bottom-left pixel, blue first; the last pixel is the top-right one.
  EXPECT_EQ(frame[0], 255);
  EXPECT_EQ(frame[1], 0);
  EXPECT_EQ(frame[2], 0);
  EXPECT_EQ(frame[kFrameBytes - 3], 0);
  EXPECT_EQ(frame[kFrameBytes - 1], 255);
  EXPECT_EQ(Frame(picture.pixels.begin(), picture.pixels.end()), BitmapFromFrame(frame.data()).pixels);
}

TEST_F(PictureLoading, EachFitPlacesTheBandsWhereItShould) {
  // 640 x 240, four bands of 160: letterbox gives all four at 320 x 120 with 60 black rows
  // above and below, crop the middle two filling the frame, stretch all four filling it.
  constexpr Color kBlack = {0, 0, 0};
  const struct {
    FitMode fit;
    const char* name;
    struct {
      int x, y;
      Color color;
    } points[8];
  } cases[] = {
      {FitMode::Letterbox,
       "letterbox",
       {{0, 0, kBlack},
        {319, 59, kBlack},
        {100, 180, kBlack},
        {319, 239, kBlack},
        {40, 120, kRed},
        {120, 61, kGreen},
        {200, 178, kBlue},
        {280, 120, kWhite}}},
      {FitMode::Crop,
       "crop",
       {{0, 0, kGreen},
        {150, 239, kGreen},
        {170, 0, kBlue},
        {319, 239, kBlue},
        {40, 120, kGreen},
        {120, 61, kGreen},
        {200, 178, kBlue},
        {280, 120, kBlue}}},
      {FitMode::Stretch,
       "stretch",
       {{0, 0, kRed},
        {120, 239, kGreen},
        {200, 120, kBlue},
        {319, 0, kWhite},
        {40, 120, kRed},
        {120, 61, kGreen},
        {200, 178, kBlue},
        {280, 120, kWhite}}},
  };
  const Bitmap picture = Bands(640, 240, {kRed, kGreen, kBlue, kWhite});
  TemporaryFolder folder;
  for (const auto& entry : cases) {
    const Frame frame = Fit(picture, entry.fit, folder);
    for (const auto& point : entry.points) {
      const bool bar = point.color.blue == 0 && point.color.green == 0 && point.color.red == 0;
      ExpectNear(At(frame, point.x, point.y), point.color, bar ? 0 : 2,
                 std::string(entry.name) + " at " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
  }
}

TEST_F(PictureLoading, DownscalingAveragesRatherThanPicksPixels) {
  // A one-pixel black and white checkerboard halved: a filter gives grey, picking gives black or white.
  Bitmap board(640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t value = (x + y) % 2 ? 255 : 0;
      std::uint8_t* pixel = board.Row(y) + x * 3;
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
  TemporaryFolder folder;
  const Frame frame = Fit(board, FitMode::Stretch, folder);
  ExpectNear(At(frame, 160, 120), {128, 128, 128}, 8, "centre");
}

TEST_F(PictureLoading, ThinAndLargePicturesFitInBoundedMemory) {
  // Cropped, a thin picture would be enlarged thousands of times before the cut: the
  // visible part is cut first. Three bands: the frame shows the middle one.
  const struct {
    int width, height;
    FitMode fit;
  } cases[] = {
      {1, 2000, FitMode::Crop},  {1, 5000, FitMode::Crop},     {5000, 1, FitMode::Crop},
      {16384, 2, FitMode::Crop}, {16384, 3, FitMode::Stretch}, {4000, 3000, FitMode::Crop},
  };
  TemporaryFolder folder;
  for (const auto& entry : cases) {
    const std::string name = std::to_string(entry.width) + " x " + std::to_string(entry.height);
    const bool across = entry.width >= entry.height;
    Bitmap picture = Bands(across ? entry.width : entry.height, across ? entry.height : entry.width,
                           {kRed, kGreen, kBlue});
    if (!across) {  // the bands down the picture: transposed
      Bitmap turned(entry.width, entry.height);
      for (int y = 0; y < entry.height; ++y) std::memcpy(turned.Row(y), picture.Row(0) + y * 3, 3);
      picture = turned;
    }
    const Frame frame = Fit(picture, entry.fit, folder);
    ASSERT_EQ(frame.size(), kFrameBytes) << name;
    ExpectNear(At(frame, 160, 120), kGreen, 2, name);
  }
}

// A JPEG with an EXIF block saying how its stored pixels are to be turned.
void WriteOrientedJpeg(const std::wstring& path, const Bitmap& picture, int orientation) {
  ASSERT_EQ(EncodePicture(path, GUID_ContainerFormatJpeg, picture), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(molvane::testing::ReadWholeFile(Utf8(path), &bytes));
  // APP1 "Exif", a little-endian TIFF header and one IFD entry: 0x0112 (orientation), SHORT.
  const std::uint8_t exif[] = {0xFF,
                               0xE1,
                               0x00,
                               0x22,
                               'E',
                               'x',
                               'i',
                               'f',
                               0,
                               0,
                               'I',
                               'I',
                               0x2A,
                               0x00,
                               0x08,
                               0x00,
                               0x00,
                               0x00,
                               0x01,
                               0x00,
                               0x12,
                               0x01,
                               0x03,
                               0x00,
                               0x01,
                               0x00,
                               0x00,
                               0x00,
                               static_cast<std::uint8_t>(orientation),
                               0x00,
                               0x00,
                               0x00,
                               0x00,
                               0x00,
                               0x00,
                               0x00};
  bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));  // after the start-of-image marker
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST_F(PictureLoading, ExifOrientationTurnsThePictureUpright) {
  // Stored: the top half red, the bottom half blue, 320 x 240. Turned a quarter, it is
  // letterboxed at 180 x 240 in the middle of the frame.
  Bitmap picture(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const Color color = y < kFrameHeight / 2 ? kRed : kBlue;
      std::uint8_t* pixel = picture.Row(y) + x * 3;
      pixel[0] = color.blue;
      pixel[1] = color.green;
      pixel[2] = color.red;
    }
  }
  constexpr Color kBlack = {0, 0, 0};
  const struct {
    int orientation;
    Color top, bottom, left, right, leftBar;
  } cases[] = {
      {1, kRed, kBlue, kBlue, kBlue, kBlue},   // as stored
      {3, kBlue, kRed, kRed, kRed, kRed},      // half a turn
      {4, kBlue, kRed, kRed, kRed, kRed},      // mirrored top to bottom
      {6, kRed, kRed, kBlue, kRed, kBlack},    // a quarter turn clockwise: the top goes right
      {8, kBlue, kBlue, kRed, kBlue, kBlack},  // anticlockwise: the top goes left
  };
  TemporaryFolder folder;
  for (const auto& entry : cases) {
    const std::wstring path = folder.File(L"turned.jpg");
    WriteOrientedJpeg(path, picture, entry.orientation);
    Frame frame;
    std::string error;
    ASSERT_EQ(LoadPicture(Wic().Get(), path, FitMode::Letterbox, &frame, &error), S_OK) << error;
    const std::string name = "orientation " + std::to_string(entry.orientation);
    constexpr int kTolerance = 24;  // JPEG, at a colour edge
    ExpectNear(At(frame, 200, 20), entry.top, kTolerance, name + " top");
    ExpectNear(At(frame, 200, 220), entry.bottom, kTolerance, name + " bottom");
    ExpectNear(At(frame, 100, 200), entry.left, kTolerance, name + " left");
    ExpectNear(At(frame, 220, 200), entry.right, kTolerance, name + " right");
    ExpectNear(At(frame, 30, 150), entry.leftBar, kTolerance, name + " left edge");
  }
}

TEST_F(PictureLoading, DecodesEveryFormatWindowsDoes) {
  const struct {
    const wchar_t* name;
    GUID container;
    int tolerance;  // JPEG is lossy
  } formats[] = {
      {L"p.png", GUID_ContainerFormatPng, 0},  {L"p.jpg", GUID_ContainerFormatJpeg, 12},
      {L"p.bmp", GUID_ContainerFormatBmp, 0},  {L"p.gif", GUID_ContainerFormatGif, 0},
      {L"p.tif", GUID_ContainerFormatTiff, 0},
  };
  const Bitmap picture = Bands(kFrameWidth, kFrameHeight, {kRed, kGreen, kBlue, kWhite});
  TemporaryFolder folder;
  for (const auto& format : formats) {
    const std::wstring path = folder.File(format.name);
    ASSERT_EQ(EncodePicture(path, format.container, picture), S_OK);
    Frame frame;
    std::string error;
    ASSERT_EQ(LoadPicture(Wic().Get(), path, FitMode::Letterbox, &frame, &error), S_OK) << error;
    const std::string name(format.name, format.name + wcslen(format.name));
    ExpectNear(At(frame, 40, 120), kRed, format.tolerance, name);
    ExpectNear(At(frame, 120, 120), kGreen, format.tolerance, name);
    ExpectNear(At(frame, 200, 120), kBlue, format.tolerance, name);
    ExpectNear(At(frame, 280, 120), kWhite, format.tolerance, name);
  }
}

// A little-endian, uncompressed 2 x 2 TIFF of three 8-bit samples a pixel, in the given
// photometric interpretation (2 RGB, 6 YCbCr), its pixels after the header.
void WriteTiff(const std::wstring& path, unsigned photometric) {
  std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> pixels = {200, 128, 128, 100, 128, 128, 50, 90, 200, 150, 60, 70};
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  const std::uint32_t bitsAt = static_cast<std::uint32_t>(bytes.size());
  for (int sample = 0; sample < 3; ++sample) bytes.insert(bytes.end(), {8, 0});
  const std::uint32_t directory = static_cast<std::uint32_t>(bytes.size());
  for (int shift = 0; shift < 32; shift += 8)
    bytes[4 + shift / 8] = static_cast<std::uint8_t>(directory >> shift);
  const struct {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  } entries[] = {
      {256, 3, 1, 2},           {257, 3, 1, 2}, {258, 3, 3, bitsAt},  {259, 3, 1, 1},
      {262, 3, 1, photometric}, {273, 4, 1, 8}, {277, 3, 1, 3},       {278, 3, 1, 2},
      {279, 4, 1, 12},          {284, 3, 1, 1}, {530, 3, 2, 0x10001},  // YCbCr subsampling 1 x 1
  };
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index)
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
  };
  put(static_cast<std::uint32_t>(std::size(entries)), 2);
  for (const auto& entry : entries) {
    put(entry.tag, 2);
    put(entry.type, 2);
    put(entry.count, 4);
    put(entry.value, 4);
  }
  put(0, 4);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST_F(PictureLoading, NamesTheProblemWithABadPicture) {
  TemporaryFolder folder;
  const std::wstring text = folder.File(L"notes.png");
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "not a picture", 13, &written, nullptr);
  CloseHandle(file);
  // A PNG cut short after its first hundred bytes.
  const std::wstring truncated = folder.File(L"cut.png");
  ASSERT_EQ(EncodePicture(truncated, GUID_ContainerFormatPng, Bands(64, 64, {kRed, kBlue})), S_OK);
  file = CreateFileW(truncated.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFilePointer(file, 100, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  const std::wstring empty = folder.File(L"empty.png");
  CloseHandle(CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // The same 2 x 2 TIFF in RGB, which the system's decoder reads, and in YCbCr, which it does not.
  const std::wstring rgb = folder.File(L"rgb.tif"), ycbcr = folder.File(L"ycbcr.tif");
  WriteTiff(rgb, 2);
  WriteTiff(ycbcr, 6);
  Frame decodes;
  std::string decodeError;
  ASSERT_EQ(LoadPicture(Wic().Get(), rgb, FitMode::Letterbox, &decodes, &decodeError), S_OK) << decodeError;
  const struct {
    std::wstring path;
    const char* problem;
  } cases[] = {
      {folder.File(L"missing.png"), "does not exist"},
      {text, "is not in a format Windows can decode"},
      {folder.Path(), "is a folder, not a picture"},
      {truncated, "is damaged or cut short"},
      {empty, "empty.png' is empty"},
      {ycbcr, "ycbcr.tif' is a YCbCr TIFF, which the system's decoder cannot read: save it as RGB"},
  };
  for (const auto& entry : cases) {
    Frame frame;
    std::string error;
    EXPECT_TRUE(FAILED(LoadPicture(Wic().Get(), entry.path, FitMode::Letterbox, &frame, &error)));
    EXPECT_NE(error.find(entry.problem), std::string::npos) << error;
    EXPECT_EQ(error.find("picture '"), 0u) << error;
  }
}

}  // namespace
}  // namespace molvane::render
