// libFuzzer target on the renderer's EXIF reader: the orientation a JPEG or TIFF states,
// read from arbitrary bytes (as they come, or behind a JPEG's markers and EXIF header or
// a TIFF's byte order, so that the fuzzer soon reaches the directory) in a buffer of
// exactly their size, so that AddressSanitizer sees any byte read past it; and the stored
// part of an upright part for arbitrary sides and orientations, which must lie inside the
// stored picture. Any mismatch aborts, which libFuzzer reports.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "orientation.h"

namespace molvane::render {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "exif_fuzz: %s\n", what);
  std::abort();
}

constexpr std::size_t kLargestHead = 4096;

std::vector<std::uint8_t> Head(FuzzedDataProvider& input) {
  const int form = input.ConsumeIntegralInRange<int>(0, 3);
  const bool exactLength = input.ConsumeBool();
  const std::uint16_t statedLength = input.ConsumeIntegral<std::uint16_t>();
  const std::vector<std::uint8_t> rest =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, kLargestHead));
  std::vector<std::uint8_t> head;
  if (form == 1) {  // a JPEG: an APP0, then APP1 "Exif" of the rest's length or any
    const std::size_t length = exactLength ? 8 + rest.size() : statedLength;
    head = {0xFF,
            0xD8,
            0xFF,
            0xE0,
            0x00,
            0x04,
            0x4A,
            0x46,
            0xFF,
            0xE1,
            std::uint8_t(length >> 8),
            std::uint8_t(length),
            'E',
            'x',
            'i',
            'f',
            0,
            0};
  } else if (form == 2) {
    head = {'I', 'I', 42, 0};
  } else if (form == 3) {
    head = {'M', 'M', 0, 42};
  }
  head.insert(head.end(), rest.begin(), rest.end());
  return head;
}

void FuzzStatedOrientation(FuzzedDataProvider& input) {
  const std::vector<std::uint8_t> head = Head(input);
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[head.size()]);
  std::copy(head.begin(), head.end(), exact.get());
  const int orientation = StatedOrientation(exact.get(), head.size());
  Check(orientation >= 1 && orientation <= 8, "an orientation out of 1..8");
}

void FuzzStoredRect(FuzzedDataProvider& input) {
  const int orientation = input.ConsumeIntegralInRange<int>(0, 9);
  const int width = input.ConsumeIntegralInRange<int>(1, 16384);
  const int height = input.ConsumeIntegralInRange<int>(1, 16384);
  PixelRect upright;
  upright.x = input.ConsumeIntegralInRange<int>(0, width - 1);
  upright.y = input.ConsumeIntegralInRange<int>(0, height - 1);
  upright.width = input.ConsumeIntegralInRange<int>(1, width - upright.x);
  upright.height = input.ConsumeIntegralInRange<int>(1, height - upright.y);
  const PixelRect stored = StoredRect(upright, width, height, orientation);
  const bool swaps = SwapsSides(orientation);
  const int storedWidth = swaps ? height : width, storedHeight = swaps ? width : height;
  Check(stored.x >= 0 && stored.y >= 0 && stored.width >= 1 && stored.height >= 1,
        "an empty or negative rect");
  Check(stored.x + stored.width <= storedWidth && stored.y + stored.height <= storedHeight,
        "a stored rect outside the stored picture");
  Check(static_cast<long long>(stored.width) * stored.height ==
            static_cast<long long>(upright.width) * upright.height,
        "the stored rect of another size");
}

}  // namespace
}  // namespace molvane::render

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  molvane::render::FuzzStatedOrientation(input);
  molvane::render::FuzzStoredRect(input);
  return 0;
}
