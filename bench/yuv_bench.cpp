// The RGB -> YUV 4:2:0 conversion of --out FILE.y4m beside the cost of moving a frame's
// bytes: each converter built, at 1920 x 1080 in both pixel formats, over the SSE2 copy
// loop of the same frame (and memcpy), in interleaved rounds of one run, the medians compared. Goal: the
// widest converter at most 1.5 times the copy loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Works timed in interleaved rounds, each after an untimed run, so that both sides of a
// ratio meet the machine as it is at the same moments; the median of each counts.
std::vector<double> MedianMilliseconds(const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> times(works.size());
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t index = 0; index < works.size(); ++index) {
      works[index]();
      const auto start = std::chrono::steady_clock::now();
      works[index]();
      times[index].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& work : times) {
    std::nth_element(work.begin(), work.begin() + kRounds / 2, work.end());
    medians.push_back(work[kRounds / 2]);
  }
  return medians;
}

}  // namespace

int main() {
  const int width = 1920, height = 1080;
  std::printf("yuv_bench: RGB -> YUV 4:2:0 at %d x %d, medians of %d rounds (ms a frame)\n", width, height,
              kRounds);
  int count = 0, built = 0;
  const Converter* const* converters = SupportedConverters(&count);
  BuiltConverters(&built);
  std::printf("converters built %d, run here %d:", built, count);
  for (int index = 0; index < count; ++index) std::printf(" %s", converters[index]->name);
  const char* request = std::getenv("MOLVANE_KERNEL_SET");
  std::printf("\nconverter chosen for production: %s%s%s\n", SelectedConverter().name,
              request != nullptr ? ", MOLVANE_KERNEL_SET=" : "", request != nullptr ? request : "");
  bool met = true;
  for (int bytesPerPixel : {3, 4}) {
    const FrameLayout layout = {width, height, bytesPerPixel,
                                (std::size_t(width) * bytesPerPixel + 3) / 4 * 4};
    std::vector<std::uint8_t> frame(layout.stride * height), copy(frame.size()),
        planes(PlanesBytes(width, height));
    std::mt19937 random(1);
    for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    std::vector<std::function<void()>> works = {
        [&] { molvane::bench::kSse2MemoryLoops.copy(frame.data(), copy.data(), frame.size()); },
        [&] { std::memcpy(copy.data(), frame.data(), frame.size()); }};
    for (int index = 0; index < count; ++index) {
      const Converter& converter = *converters[index];
      works.push_back([&, &converter = converter] {
        ConvertFrame(converter, frame.data(), layout, Matrix::Bt709, planes.data());
      });
    }
    const std::vector<double> medians = MedianMilliseconds(works);
    const double copyLoop = medians[0];
    // What each side moves: the copy reads and writes the frame; a conversion reads it and
    // writes the planes, fewer bytes, so the ratio asks more of the conversion, not less.
    // Both working sets are past the core's own caches and within the shared one.
    std::printf("  RGB%d  copy loop (sse2) %7.3f   memcpy %7.3f   (copy moves %.1f MB, conversion %.1f MB)\n",
                bytesPerPixel * 8, copyLoop, medians[1], 2.0 * frame.size() / 1e6,
                double(frame.size() + planes.size()) / 1e6);
    for (int index = 0; index < count; ++index) {
      const Converter& converter = *converters[index];
      const double ratio = medians[std::size_t(index) + 2] / copyLoop;
      std::printf("  RGB%d  %-9s %7.3f   ratio %s / copy loop %6.2f   / memcpy %6.2f", bytesPerPixel * 8,
                  converter.name, medians[std::size_t(index) + 2], converter.name, ratio,
                  medians[std::size_t(index) + 2] / medians[1]);
      if (&converter == &SelectedConverter()) {
        std::printf("   goal <= %.2f: %s", kConversionGoal, ratio <= kConversionGoal ? "met" : "MISSED");
        met = met && ratio <= kConversionGoal;
      }
      std::printf("\n");
    }
  }
  // The verdict is printed: a missed goal is a figure to read, not a failure of the run.
  std::printf("goal %s\n", met ? "met" : "MISSED");
  return 0;
}
