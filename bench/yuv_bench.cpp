// The RGB -> YUV 4:2:0 conversion of --out FILE.y4m beside the cost of moving a frame's
// bytes: each converter built, at 1920 x 1080 in both pixel formats, over the SSE2 copy
// loop of the same frame (and memcpy), as medians of one run. Goal: the widest converter
// at most 1.5 times the copy loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "memory_loops.h"
#include "yuv_conversion.h"

namespace {

using namespace molvane::render::yuv;

constexpr int kRounds = 41;
constexpr double kConversionGoal = 1.5;

// The median time of a job, in milliseconds, over kRounds rounds after one to warm up.
double MedianMilliseconds(const std::function<void()>& job) {
  std::vector<double> times;
  job();
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    job();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
  return times[kRounds / 2];
}

}  // namespace

int main() {
  const int width = 1920, height = 1080;
  std::printf("yuv_bench: RGB -> YUV 4:2:0 at %d x %d, medians of %d rounds (ms a frame)\n", width, height,
              kRounds);
  int count = 0;
  const Converter* const* converters = BuiltConverters(&count);
  std::printf("converter chosen for production: %s\n", SelectedConverter().name);
  bool met = true;
  for (int bytesPerPixel : {3, 4}) {
    const FrameLayout layout = {width, height, bytesPerPixel,
                                (std::size_t(width) * bytesPerPixel + 3) / 4 * 4};
    std::vector<std::uint8_t> frame(layout.stride * height), copy(frame.size()),
        planes(PlanesBytes(width, height));
    std::mt19937 random(1);
    for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    const double copyLoop = MedianMilliseconds(
        [&] { molvane::bench::kSse2MemoryLoops.copy(frame.data(), copy.data(), frame.size()); });
    const double memoryCopy =
        MedianMilliseconds([&] { std::memcpy(copy.data(), frame.data(), frame.size()); });
    std::printf("  RGB%d  copy loop (sse2) %7.3f   memcpy %7.3f\n", bytesPerPixel * 8, copyLoop, memoryCopy);
    for (int index = 0; index < count; ++index) {
      const Converter& converter = *converters[index];
      const double converted = MedianMilliseconds(
          [&] { ConvertFrame(converter, frame.data(), layout, Matrix::Bt709, planes.data()); });
      const double ratio = converted / copyLoop;
      const bool widest = index == count - 1;
      std::printf("  RGB%d  %-9s %7.3f   ratio %s / copy loop %6.2f", bytesPerPixel * 8, converter.name,
                  converted, converter.name, ratio);
      if (widest) {
        std::printf("   goal <= %.2f: %s", kConversionGoal, ratio <= kConversionGoal ? "met" : "MISSED");
        met = met && ratio <= kConversionGoal;
      }
      std::printf("\n");
    }
  }
  return met ? 0 : 1;
}
