// A picture's EXIF orientation: read from the bytes of a JPEG or a TIFF without trusting
// them, and the eight ways of turning stored pixels upright.
#include "orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace molvane::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A TIFF header and a first directory of the given entries (tag, type, value), in either
// byte order; directory: the offset the header states.
Bytes Tiff(bool little, std::vector<std::vector<unsigned>> entries, std::uint32_t directory = 8) {
  auto put16 = [&](Bytes* bytes, unsigned value) {
    bytes->push_back(static_cast<std::uint8_t>(little ? value : value >> 8));
    bytes->push_back(static_cast<std::uint8_t>(little ? value >> 8 : value));
  };
  Bytes bytes = {little ? std::uint8_t('I') : std::uint8_t('M'),
                 little ? std::uint8_t('I') : std::uint8_t('M')};
  put16(&bytes, 42);
  put16(&bytes, little ? directory & 0xFFFF : directory >> 16);
  put16(&bytes, little ? directory >> 16 : directory & 0xFFFF);
  put16(&bytes, static_cast<unsigned>(entries.size()));
  for (const std::vector<unsigned>& entry : entries) {
    put16(&bytes, entry[0]);  // tag
    put16(&bytes, entry[1]);  // type
    put16(&bytes, 1);         // count: one value, held in the entry
    put16(&bytes, 0);
    put16(&bytes, entry[2]);
    put16(&bytes, 0);
  }
  return bytes;
}

// A JPEG's first bytes: an APP0 segment, then APP1 "Exif" holding the TIFF structure.
Bytes Jpeg(const Bytes& tiff) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
  const std::size_t length = 2 + 6 + tiff.size();
  bytes.insert(bytes.end(),
               {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
  bytes.insert(bytes.end(), tiff.begin(), tiff.end());
  return bytes;
}

constexpr unsigned kOrientation = 0x0112, kShort = 3, kLong = 4, kWidth = 0x0100;

// Each read from a buffer of exactly its size, so that AddressSanitizer sees a read past it.
int Stated(const Bytes& bytes) {
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return StatedOrientation(exact.get(), bytes.size());
}

TEST(Orientation, ReadFromTheExifOfAJpegOrTheDirectoryOfATiff) {
  const Bytes sideways = Tiff(true, {{kWidth, kShort, 640}, {kOrientation, kShort, 6}});
  EXPECT_EQ(Stated(Jpeg(sideways)), 6);
  EXPECT_EQ(Stated(Jpeg(Tiff(false, {{kOrientation, kShort, 8}}))), 8) << "big-endian";
  EXPECT_EQ(Stated(Tiff(true, {{kOrientation, kShort, 3}})), 3) << "a TIFF file itself";
  EXPECT_EQ(Stated(Jpeg(Tiff(true, {{kWidth, kShort, 640}}))), kUpright) << "no orientation stated";
}

TEST(Orientation, WhatCannotBeTrustedIsUpright) {
  Bytes cut = Jpeg(Tiff(true, {{kWidth, kShort, 640}, {kOrientation, kShort, 6}}));
  cut.resize(cut.size() - 8);  // the second entry cut short
  Bytes afterScan = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
  const Bytes exif = Jpeg(Tiff(true, {{kOrientation, kShort, 6}}));
  afterScan.insert(afterScan.end(), exif.begin() + 2, exif.end());
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a value past 8", Jpeg(Tiff(true, {{kOrientation, kShort, 9}}))},
      {"a value of another type", Jpeg(Tiff(true, {{kOrientation, kLong, 6}}))},
      {"an entry cut short", cut},
      {"a directory past the end", Tiff(true, {{kOrientation, kShort, 6}}, 4000)},
      {"a directory far past the end, big-endian", Tiff(false, {{kOrientation, kShort, 6}}, 0xFFFFFFF8)},
      {"an APP1 after the start of scan", afterScan},
      {"a JPEG of two bytes", {0xFF, 0xD8}},
      {"no picture", {'a', 'b', 'c', 'd', 'e'}},
      {"nothing", {}},
  };
  for (const auto& entry : cases) EXPECT_EQ(Stated(entry.bytes), kUpright) << entry.what;
}

TEST(Orientation, ADirectoryAtTheTopOf32BitsIsPastTheEnd) {
  // In a 32-bit size_t 0xFFFFFFFE + 2 is 0: a directory there would be read from the two
  // bytes before the TIFF (here a count of 2) and its entries from the TIFF's start, where
  // the second one (at byte 12) is an orientation.
  const std::uint8_t bytes[] = {2, 0,    'I',  'I', 42, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                0, 0x12, 0x01, 3,   0,  1, 0,    0,    0,    6,    0, 0, 0};
  EXPECT_EQ(StatedOrientation(bytes + 2, sizeof bytes - 2), kUpright);
}

TEST(Orientation, EachOfTheEightTurnsThePictureUpright) {
  // Stored 3 x 2: a b c over d e f. Upright, as the EXIF orientation describes it.
  const std::vector<std::uint8_t> stored = {'a', 'b', 'c', 'd', 'e', 'f'};
  const struct {
    int orientation;
    int width, height;
    const char* upright;  // rows top to bottom
  } cases[] = {
      {1, 3, 2, "abcdef"}, {2, 3, 2, "cbafed"}, {3, 3, 2, "fedcba"}, {4, 3, 2, "defabc"},
      {5, 2, 3, "adbecf"}, {6, 2, 3, "daebfc"}, {7, 2, 3, "fcebda"}, {8, 2, 3, "cfbead"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.orientation);
    std::vector<std::uint8_t> pixels;
    for (std::uint8_t label : stored) pixels.insert(pixels.end(), {label, label, label, 0});
    int width = 3, height = 2;
    const std::vector<std::uint8_t> upright = Upright(pixels, &width, &height, entry.orientation);
    EXPECT_EQ(width, entry.width);
    EXPECT_EQ(height, entry.height);
    std::string labels;
    for (std::size_t pixel = 0; pixel < upright.size() / 4; ++pixel) labels += char(upright[pixel * 4]);
    EXPECT_EQ(labels, entry.upright);
    EXPECT_EQ(SwapsSides(entry.orientation), entry.width != 3);
    // The stored part of an upright part: here the upright picture's top-left pixel.
    const PixelRect corner = StoredRect({0, 0, 1, 1}, entry.width, entry.height, entry.orientation);
    EXPECT_EQ(char(stored[corner.y * 3 + corner.x]), entry.upright[0]);
  }
}

}  // namespace
}  // namespace molvane::render
