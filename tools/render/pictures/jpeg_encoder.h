// A baseline JPEG encoder for the Motion-JPEG frames: JFIF, YCbCr with the colour halved
// both ways (4:2:0), the example quantisation tables of the JPEG standard scaled to a
// quality of 1 to 100 the way common encoders scale them, and its example Huffman tables.
// Our own because the system's encoder under Wine takes no quality. Plain C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace molvane::render {

constexpr int kLowestJpegQuality = 1;
constexpr int kHighestJpegQuality = 100;

// Pixels of 3 or 4 bytes (blue, green, red, and an unused fourth), rowStep bytes from one
// row to the row below it: negative for a frame stored bottom row first.
struct JpegPixels {
  const std::uint8_t* topRow = nullptr;
  std::ptrdiff_t rowStep = 0;
  int width = 0;
  int height = 0;
  int pixelBytes = 3;
};

// The whole JPEG file of the pixels at a quality of 1 to 100 (clamped) into *jpeg, whose
// capacity is kept from one frame to the next. width and height: 1 to 65535.
void EncodeJpeg(const JpegPixels& pixels, int quality, std::vector<std::uint8_t>* jpeg);

// The quantisation table of luminance or chrominance at a quality, in row order.
std::array<std::uint8_t, 64> JpegQuantisationTable(bool chrominance, int quality);

}  // namespace molvane::render
