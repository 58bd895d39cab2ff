// The layout of a frame: a bottom-up DIB of width x height pixels at 24 bits
// (blue, green, red) or 32 bits (blue, green, red, unused), each row padded to a
// multiple of four bytes. Pure arithmetic, so it is shared by every layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {

constexpr std::int32_t kSmallestFrameSide = 1;
constexpr std::int32_t kLargestFrameSide = 8192;
constexpr std::int32_t kRgb24BitCount = 24;
constexpr std::int32_t kRgb32BitCount = 32;

constexpr std::int32_t kDefaultFrameWidth = 320;
constexpr std::int32_t kDefaultFrameHeight = 240;
constexpr std::int32_t kDefaultFrameBitCount = kRgb24BitCount;

struct FrameFormat {
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitCount;   // kRgb24BitCount or kRgb32BitCount
  std::int32_t stride;     // bytes from one row to the next, padding included
  std::size_t frameBytes;  // stride * height: at most 8192 * 8192 * 4, 256 MiB

  constexpr std::int32_t BytesPerPixel() const { return bitCount / 8; }
};

// True for 1..8192 pixels a side at 24 or 32 bits.
constexpr bool IsAllowedFrameFormat(std::int64_t width, std::int64_t height, std::int64_t bitCount) {
  return width >= kSmallestFrameSide && width <= kLargestFrameSide && height >= kSmallestFrameSide &&
         height <= kLargestFrameSide && (bitCount == kRgb24BitCount || bitCount == kRgb32BitCount);
}

// The format of an allowed width, height and bit count: rows of
// ((width * bitCount + 31) / 32) * 4 bytes.
constexpr FrameFormat MakeFrameFormat(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  const std::int32_t stride = (width * bitCount + 31) / 32 * 4;
  return {width, height, bitCount, stride,
          static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)};
}

constexpr FrameFormat kDefaultFrameFormat =
    MakeFrameFormat(kDefaultFrameWidth, kDefaultFrameHeight, kDefaultFrameBitCount);
static_assert(kDefaultFrameFormat.frameBytes == 230400, "the default frame is 320 x 240 x 3 bytes");

constexpr bool operator==(const FrameFormat& a, const FrameFormat& b) {
  return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.stride == b.stride &&
         a.frameBytes == b.frameBytes;
}

}  // namespace molvane
