// libFuzzer target on the pure code: the time conversions, and the composition
// with arbitrary progress bits, kinds, media times, durations, precisions, frame
// formats and row ranges, the vector path held to the reference path byte for byte, and the byte kernels on
// buffers of any length and alignment (exactly sized, so that AddressSanitizer sees any byte read or written
// past the end). Any mismatch aborts, which libFuzzer reports.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "compose.h"
#include "compose_vector.h"
#include "frame_format.h"
#include "reference_time.h"

namespace molvane {
namespace {

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kMaxKernelLength = 2048;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "compose_fuzz: %s\n", what);
  std::abort();
}

double DoubleFromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void FuzzTimes(FuzzedDataProvider& input) {
  const double seconds = DoubleFromBits(input.ConsumeIntegral<std::uint64_t>());
  const ReferenceTime time = SecondsToReferenceTime(seconds);
  if (SecondsFitReferenceTime(seconds)) {
    Check(static_cast<double>(time) == std::trunc(seconds * 1e7), "seconds not truncated toward zero");
  } else {
    Check(time == kReferenceTimeMin, "seconds out of range not the most negative time");
  }
  Check(std::isfinite(ReferenceTimeToSeconds(time)), "seconds of a time not finite");

  const std::int32_t milliseconds = input.ConsumeIntegral<std::int32_t>();
  Check(MillisecondsToReferenceTime(milliseconds) == std::int64_t{milliseconds} * kUnitsPerMillisecond,
        "milliseconds not scaled");

  const ReferenceTime a = input.ConsumeIntegral<std::int64_t>(), b = input.ConsumeIntegral<std::int64_t>();
  const __int128 exact = static_cast<__int128>(a) + b;
  const __int128 held = exact > kReferenceTimeMax   ? kReferenceTimeMax
                        : exact < kReferenceTimeMin ? kReferenceTimeMin
                                                    : exact;
  Check(SaturatingAdd(a, b) == held, "sum not saturated");
}

// Progress either from raw bits or as the stream computes it: the end media time
// of a frame over the duration.
double ProgressFrom(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return DoubleFromBits(input.ConsumeIntegral<std::uint64_t>());
  const ReferenceTime end = input.ConsumeIntegral<std::int64_t>();
  const ReferenceTime duration = input.ConsumeIntegral<std::int64_t>();
  return static_cast<double>(end) / static_cast<double>(duration);
}

// The largest frame fuzzed: 320 x 240 RGB32.
constexpr std::int32_t kMaxWidth = 320, kMaxHeight = 240;
constexpr std::size_t kMaxFrameBytes = MakeFrameFormat(kMaxWidth, kMaxHeight, kRgb32BitCount).frameBytes;

// Two fixed patterns holding every pair of bytes, whose first bytes a frame's
// images are: the kernels' own fuzzing varies the bytes, this varies everything
// around them.
struct FrameFixture {
  FrameFixture() : from(kMaxFrameBytes), to(kMaxFrameBytes) {
    for (std::size_t i = 0; i < kMaxFrameBytes; ++i) {
      from[i] = static_cast<std::uint8_t>(i);
      to[i] = static_cast<std::uint8_t>(i >> 8);
    }
  }
  const BlendTable table;
  std::vector<std::uint8_t> from, to;
};

void FuzzFrame(FuzzedDataProvider& input) {
  static FrameFixture frame;

  // Mostly the kinds that compose, sometimes any value at all.
  const std::int32_t kind =
      input.ConsumeBool()
          ? kTransitionKinds[input.ConsumeIntegralInRange<std::int32_t>(0, kTransitionKindCount - 1)].value
          : input.ConsumeIntegral<std::int32_t>();
  const double progress = ProgressFrom(input);
  const bool hasFrom = input.ConsumeBool(), hasTo = input.ConsumeBool();
  const BlendPrecision precision =
      input.ConsumeBool() ? BlendPrecision::Smooth : BlendPrecision::WholePercent;
  const FrameFormat format = MakeFrameFormat(input.ConsumeIntegralInRange<std::int32_t>(1, kMaxWidth),
                                             input.ConsumeIntegralInRange<std::int32_t>(1, kMaxHeight),
                                             input.ConsumeBool() ? kRgb24BitCount : kRgb32BitCount);
  // Any rows of the frame; bytes outside them stay as they were.
  std::int32_t firstRow = input.ConsumeIntegralInRange<std::int32_t>(0, format.height);
  std::int32_t endRow = input.ConsumeIntegralInRange<std::int32_t>(0, format.height);
  if (firstRow > endRow) std::swap(firstRow, endRow);
  const std::size_t begin = static_cast<std::size_t>(firstRow) * format.stride;
  const std::size_t end = static_cast<std::size_t>(endRow) * format.stride;

  const int percent = Percent(progress);
  Check(percent >= 0 && percent <= 100, "percent out of 0..100");
  const int weight = SmoothWeight(progress);
  Check(weight >= 0 && weight <= kSmoothWeightSteps, "weight out of 0..1024");

  // Every buffer exactly a frame, so that AddressSanitizer sees any access past it.
  const std::vector<std::uint8_t> from(frame.from.begin(), frame.from.begin() + format.frameBytes);
  const std::vector<std::uint8_t> to(frame.to.begin(), frame.to.begin() + format.frameBytes);
  std::vector<std::uint8_t> fast(format.frameBytes, kUntouched), slow(format.frameBytes, kUntouched);
  const FrameImages images = {hasFrom ? from.data() : nullptr, hasTo ? to.data() : nullptr};
  ComposeFrame(kind, frame.table, images, progress, format, fast.data(), firstRow, endRow, precision);
  if (ComposeRoutine routine = reference::ComposeRoutineFor(kind, precision)) {
    routine(frame.table, images, progress, format, slow.data(), firstRow, endRow);
  }
  Check(fast == slow, "vector path differs from the reference path");
  for (std::size_t i = 0; i < format.frameBytes; ++i) {
    const bool inside = i >= begin && i < end && TransitionKindName(kind) != nullptr;
    if (!inside) Check(fast[i] == kUntouched, "a byte outside the rows or of an unknown kind written");
  }
}

void FuzzKernels(FuzzedDataProvider& input) {
  static const BlendTable table;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, kMaxKernelLength);
  const std::size_t offset = input.ConsumeIntegralInRange<std::size_t>(0, 63);
  const int percent = input.ConsumeIntegralInRange<int>(0, 100);
  const int weight = input.ConsumeIntegralInRange<int>(0, kSmoothWeightSteps);
  const std::uint8_t seed = input.ConsumeIntegral<std::uint8_t>();

  // Each buffer ends exactly where the kernel must stop.
  std::unique_ptr<std::uint8_t[]> to(new std::uint8_t[offset + length]);
  std::unique_ptr<std::uint8_t[]> from(new std::uint8_t[offset + length]);
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[length + 1]);
  for (std::size_t i = 0; i < offset + length; ++i) {
    to[i] = static_cast<std::uint8_t>(i * seed + 7);
    from[i] = static_cast<std::uint8_t>(i * 31 + seed);
  }
  const vector::KernelSets supported = vector::SupportedKernels();
  for (int set = 0; set < supported.count; ++set) {
    const vector::Kernels& kernels = *supported.sets[set];
    vector::BlendBytes(kernels, to.get() + offset, from.get() + offset, percent, out.get() + 1, length);
    for (std::size_t i = 0; i < length; ++i) {
      Check(out[i + 1] == table.At(percent, to[offset + i]) + table.At(100 - percent, from[offset + i]),
            "blend kernel differs from the table");
    }
    vector::ScaleBytes(kernels, to.get() + offset, percent, out.get() + 1, length);
    for (std::size_t i = 0; i < length; ++i) {
      Check(out[i + 1] == table.At(percent, to[offset + i]), "scale kernel differs from the table");
    }
    vector::SmoothBlendBytes(kernels, to.get() + offset, from.get() + offset, weight, out.get() + 1, length);
    for (std::size_t i = 0; i < length; ++i) {
      const int exact = from[offset + i] * (kSmoothWeightSteps - weight) + to[offset + i] * weight;
      Check(out[i + 1] == (exact + 512) / 1024, "smooth blend kernel differs from the formula");
    }
    vector::SmoothScaleBytes(kernels, to.get() + offset, weight, out.get() + 1, length);
    for (std::size_t i = 0; i < length; ++i) {
      Check(out[i + 1] == (to[offset + i] * weight + 512) / 1024,
            "smooth scale kernel differs from the formula");
    }
  }
}

}  // namespace
}  // namespace molvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  molvane::FuzzTimes(input);
  molvane::FuzzKernels(input);
  molvane::FuzzFrame(input);
  return 0;
}
