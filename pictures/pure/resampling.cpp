#include "resampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace molvane::pictures {
namespace {

constexpr int kWeightBits = 14;
constexpr std::int64_t kWeightOne = 1 << kWeightBits;

// For each target position, the source positions it reads and their weights (summing to kWeightOne).
struct Taps {
  std::vector<int> first;   // first source index per target index
  std::vector<int> count;   // number of taps per target index
  std::vector<int> offset;  // start of its weights in weights
  std::vector<std::int32_t> weights;
};

Taps ComputeTaps(int sourceSize, int targetSize) {
  Taps taps;
  const double scale = double(sourceSize) / targetSize;
  const double support = std::max(1.0, scale);
  for (int target = 0; target < targetSize; ++target) {
    const double center = (target + 0.5) * scale - 0.5;
    const int low = static_cast<int>(std::floor(center - support)) + 1;
    const int high = static_cast<int>(std::ceil(center + support)) - 1;
    std::vector<double> raw;
    double total = 0;
    for (int index = low; index <= high; ++index) {
      const double weight = std::max(0.0, 1.0 - std::fabs(index - center) / support);
      raw.push_back(weight);
      total += weight;
    }
    // Edges repeat the outermost pixel: fold taps outside the picture onto it.
    std::vector<std::int32_t> folded;
    const int first = std::max(0, low), last = std::min(sourceSize - 1, high);
    folded.assign(last - first + 1, 0);
    std::int32_t sum = 0;
    for (std::size_t tap = 0; tap < raw.size(); ++tap) {
      const int index = std::clamp(low + static_cast<int>(tap), first, last);
      const auto weight = static_cast<std::int32_t>(std::lround(raw[tap] / total * kWeightOne));
      folded[index - first] += weight;
      sum += weight;
    }
    // Rounding leftovers go to the heaviest tap, so a flat picture stays flat.
    *std::max_element(folded.begin(), folded.end()) += static_cast<std::int32_t>(kWeightOne) - sum;
    taps.first.push_back(first);
    taps.count.push_back(static_cast<int>(folded.size()));
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    taps.weights.insert(taps.weights.end(), folded.begin(), folded.end());
  }
  return taps;
}

}  // namespace

void Resample(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
              std::uint8_t* target, int targetWidth, int targetHeight, int targetStride) {
  const Taps across = ComputeTaps(sourceWidth, targetWidth);
  const Taps down = ComputeTaps(sourceHeight, targetHeight);
  // Horizontal pass: every source row at the target width, in units of kWeightOne.
  std::vector<std::int32_t> rows(std::size_t(sourceHeight) * targetWidth * 3);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* in = source + std::size_t(y) * sourceStride;
    std::int32_t* out = rows.data() + std::size_t(y) * targetWidth * 3;
    for (int x = 0; x < targetWidth; ++x) {
      std::int32_t sums[3] = {0, 0, 0};
      const std::int32_t* weights = &across.weights[across.offset[x]];
      for (int tap = 0; tap < across.count[x]; ++tap) {
        const std::uint8_t* pixel = in + (across.first[x] + tap) * 4;
        for (int channel = 0; channel < 3; ++channel) sums[channel] += weights[tap] * pixel[channel];
      }
      for (int channel = 0; channel < 3; ++channel) out[x * 3 + channel] = sums[channel];
    }
  }
  // Vertical pass, rounded back to bytes.
  constexpr std::int64_t kHalf = kWeightOne * kWeightOne / 2;
  for (int y = 0; y < targetHeight; ++y) {
    std::uint8_t* out = target + std::size_t(y) * targetStride;
    const std::int32_t* weights = &down.weights[down.offset[y]];
    for (int value = 0; value < targetWidth * 3; ++value) {
      std::int64_t sum = 0;
      for (int tap = 0; tap < down.count[y]; ++tap) {
        sum += std::int64_t(weights[tap]) * rows[std::size_t(down.first[y] + tap) * targetWidth * 3 + value];
      }
      out[value] =
          static_cast<std::uint8_t>(std::clamp<std::int64_t>((sum + kHalf) >> (2 * kWeightBits), 0, 255));
    }
  }
}

Bitmap ResampleBitmap(const Bitmap& source, int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t(source.width) * source.height * 4);  // as Resample reads them
  for (std::size_t i = 0; i < std::size_t(source.width) * source.height; ++i) {
    std::memcpy(&pixels[i * 4], &source.pixels[i * 3], 3);
  }
  Bitmap target(width, height);
  Resample(pixels.data(), source.width, source.height, source.width * 4, target.pixels.data(), width, height,
           target.Stride());
  return target;
}

}  // namespace molvane::pictures
