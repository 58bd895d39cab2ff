// The vector path against the table path: every kernel set this processor runs,
// every percent, every pair of bytes; random misaligned buffers of odd lengths;
// and whole frames through the production routines.
#include "compose_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compose.h"

namespace molvane {
namespace vector {
void PrintTo(const Kernels* kernels, std::ostream* os) { *os << kernels->name; }
}  // namespace vector
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const FrameFormat& kFrame = kDefaultFrameFormat;  // 320 x 240 RGB24
constexpr std::size_t kFrameBytes = kFrame.frameBytes;

TEST(MultiplyHigh, EqualsTheTruncatedPercentageForEveryByteAndPercent) {
  for (std::uint64_t percent = 1; percent <= 99; ++percent) {
    const std::uint64_t multiplier = (65536 * percent + 99) / 100;  // ceil(65536 p / 100)
    ASSERT_LE(multiplier, 0xFFFFu) << percent;
    ASSERT_EQ(vector::Multiplier(static_cast<int>(percent)), multiplier) << percent;
    for (std::uint64_t value = 0; value <= 255; ++value) {
      ASSERT_EQ((value * multiplier) >> 16, value * percent / 100) << value << " at " << percent;
    }
  }
}

std::vector<const vector::Kernels*> Supported() {
  const vector::KernelSets supported = vector::SupportedKernels();
  return {supported.sets, supported.sets + supported.count};
}

TEST(SelectedKernels, IsTheWidestSupportedSet) {
  const std::vector<const vector::Kernels*> sets = Supported();
  ASSERT_FALSE(sets.empty());
  EXPECT_STREQ(sets.front()->name, "portable");
  EXPECT_EQ(&vector::SelectedKernels(), sets.back());
  testing::Test::RecordProperty("selected", vector::SelectedKernels().name);
}

class Kernels : public testing::TestWithParam<const vector::Kernels*> {
 protected:
  const vector::Kernels& kernels() const { return *GetParam(); }
  const BlendTable table_;
};

// 65536 lanes hold every pair (to, from) once.
TEST_P(Kernels, EqualTheTableForEveryPercentAndEveryPairOfBytes) {
  Bytes to(65536), from(65536), out(65536);
  for (std::size_t i = 0; i < to.size(); ++i) {
    to[i] = static_cast<std::uint8_t>(i);
    from[i] = static_cast<std::uint8_t>(i >> 8);
  }
  for (int percent = 0; percent <= 100; ++percent) {
    vector::BlendBytes(kernels(), to.data(), from.data(), percent, out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], table_.At(percent, to[i]) + table_.At(100 - percent, from[i]))
          << "blend at " << percent << " of to " << int{to[i]} << ", from " << int{from[i]};
    }
    vector::ScaleBytes(kernels(), to.data(), percent, out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], table_.At(percent, to[i])) << "scale at " << percent << " of " << int{to[i]};
    }
  }
}

// Every weight 0..1024 and every pair (to, from): 1025 x 65536 bytes per kernel,
// against the integer formula written out here, and the two properties the
// rounding exists for: a byte blended with itself stays itself, and a blend lies
// between its two bytes.
TEST_P(Kernels, SmoothEqualTheScalarFormulaForEveryWeightAndEveryPairOfBytes) {
  Bytes to(65536), from(65536), out(65536);
  for (std::size_t i = 0; i < to.size(); ++i) {
    to[i] = static_cast<std::uint8_t>(i);
    from[i] = static_cast<std::uint8_t>(i >> 8);
  }
  for (int weight = 0; weight <= 1024; ++weight) {
    vector::SmoothBlendBytes(kernels(), to.data(), from.data(), weight, out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int expected = (from[i] * (1024 - weight) + to[i] * weight + 512) >> 10;
      ASSERT_EQ(out[i], expected) << "smooth blend at " << weight << " of to " << int{to[i]} << ", from "
                                  << int{from[i]};
      ASSERT_TRUE(out[i] >= std::min(to[i], from[i]) && out[i] <= std::max(to[i], from[i]));
      if (to[i] == from[i]) {
        ASSERT_EQ(out[i], to[i]) << "at " << weight;
      }
    }
    vector::SmoothScaleBytes(kernels(), to.data(), weight, out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], (to[i] * weight + 512) >> 10) << "smooth scale at " << weight << " of " << int{to[i]};
    }
  }
}

// Random lengths (odd ones and those shorter than a vector included) and start
// offsets; the bytes around the output must stay untouched.
TEST_P(Kernels, EqualTheTableOnMisalignedBuffersOfAnyLength) {
  constexpr std::size_t kMaxLength = 700, kMaxOffset = 63, kGuard = 64;
  constexpr std::uint8_t kGuardByte = 0x5A;
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> byte(0, 255), percentOf(0, 100), weightOf(0, 1024);
  std::uniform_int_distribution<std::size_t> lengthOf(0, kMaxLength), offsetOf(0, kMaxOffset);
  Bytes to(kMaxLength + kMaxOffset), from(kMaxLength + kMaxOffset);
  for (int trial = 0; trial < 3000; ++trial) {
    for (auto& b : to) b = static_cast<std::uint8_t>(byte(random));
    for (auto& b : from) b = static_cast<std::uint8_t>(byte(random));
    const std::size_t length = trial < 64 ? trial : lengthOf(random);
    const std::size_t toOffset = offsetOf(random), fromOffset = offsetOf(random),
                      outOffset = offsetOf(random);
    const int percent = percentOf(random), weight = weightOf(random);
    const bool blend = trial % 2 == 0, smooth = trial % 4 >= 2;
    Bytes out(kGuard + kMaxOffset + kMaxLength + kGuard, kGuardByte);
    std::uint8_t* const target = out.data() + kGuard + outOffset;
    if (smooth && blend) {
      vector::SmoothBlendBytes(kernels(), &to[toOffset], &from[fromOffset], weight, target, length);
    } else if (smooth) {
      vector::SmoothScaleBytes(kernels(), &to[toOffset], weight, target, length);
    } else if (blend) {
      vector::BlendBytes(kernels(), &to[toOffset], &from[fromOffset], percent, target, length);
    } else {
      vector::ScaleBytes(kernels(), &to[toOffset], percent, target, length);
    }
    for (std::size_t i = 0; i < length; ++i) {
      const int fromByte = blend ? from[fromOffset + i] : 0;
      const int expected = smooth ? vector::SmoothBlendByte(fromByte, to[toOffset + i], weight)
                                  : table_.At(percent, to[toOffset + i]) + table_.At(100 - percent, fromByte);
      ASSERT_EQ(target[i], expected) << (blend ? "blend" : "scale") << (smooth ? " smooth" : "") << " trial "
                                     << trial << " byte " << i << " of " << length;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      const bool outside = &out[i] < target || &out[i] >= target + length;
      if (outside) {
        ASSERT_EQ(out[i], kGuardByte) << "trial " << trial;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Supported, Kernels, testing::ValuesIn(Supported()),
                         [](const testing::TestParamInfo<const vector::Kernels*>& info) {
                           return std::string(info.param->name);
                         });

// The production routines against the reference routines on whole frames of
// random bytes, at both precisions, for every percent, a spread of weights and
// the edges of the progress, with and without images.
TEST(ComposeRoutines, MatchTheReferencePathOnWholeFrames) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes from(kFrameBytes), to(kFrameBytes), fast(kFrameBytes), slow(kFrameBytes);
  for (auto& b : from) b = static_cast<std::uint8_t>(byte(random));
  for (auto& b : to) b = static_cast<std::uint8_t>(byte(random));

  std::vector<double> progresses;
  for (int percent = 0; percent <= 100; ++percent) progresses.push_back((percent + 0.5) / 100.0);
  for (int weight = 0; weight <= 1024; weight += 7) progresses.push_back((weight + 0.5) / 1024.0);
  const double edges[] = {0.0,
                          0.29,
                          0.5,
                          1.0,
                          511.0 / 1024,
                          -0.5,
                          7.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  progresses.insert(progresses.end(), std::begin(edges), std::end(edges));
  const FrameImages imageSets[] = {
      {from.data(), to.data()}, {nullptr, to.data()}, {from.data(), nullptr}, {nullptr, nullptr}};

  const BlendTable blendTable;
  for (BlendPrecision precision : {BlendPrecision::WholePercent, BlendPrecision::Smooth}) {
    for (const TransitionKindInfo& kind : kTransitionKinds) {
      for (const FrameImages& images : imageSets) {
        for (double progress : progresses) {
          ComposeRoutineFor(kind.value, precision)(blendTable, images, progress, kFrame, fast.data(), 0,
                                                   kFrame.height);
          reference::ComposeRoutineFor(kind.value, precision)(blendTable, images, progress, kFrame,
                                                              slow.data(), 0, kFrame.height);
          ASSERT_EQ(fast, slow) << kind.name << (precision == BlendPrecision::Smooth ? " smooth" : "")
                                << " at " << progress << ", from " << (images.from ? "set" : "absent")
                                << ", to " << (images.to ? "set" : "absent");
        }
      }
    }
  }
}

// A frame composed in row ranges of any length, in any order, is the frame
// composed whole, and a range writes nothing outside its rows, at sizes with and
// without row padding; the fast path's whole frame is the reference path's.
TEST(ComposeRoutines, ComposeExactlyTheirRows) {
  constexpr std::uint8_t kUntouched = 0xA5;
  constexpr double progress = 0.3137;
  const FrameFormat formats[] = {MakeFrameFormat(1, 1, 24), MakeFrameFormat(3, 5, 32),
                                 MakeFrameFormat(417, 12, 24), MakeFrameFormat(97, 53, 24)};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  const BlendTable blendTable;
  for (const FrameFormat& format : formats) {
    Bytes from(format.frameBytes), to(format.frameBytes), whole(format.frameBytes), pieces(format.frameBytes);
    for (auto& b : from) b = static_cast<std::uint8_t>(byte(random));
    for (auto& b : to) b = static_cast<std::uint8_t>(byte(random));
    const auto rowStart = [&format](std::int32_t row) {
      return static_cast<std::size_t>(row) * format.stride;
    };
    for (BlendPrecision precision : {BlendPrecision::WholePercent, BlendPrecision::Smooth}) {
      for (const TransitionKindInfo& kind : kTransitionKinds) {
        Bytes referenceWhole(format.frameBytes);
        reference::ComposeRoutineFor(kind.value, precision)(blendTable, {from.data(), to.data()}, progress,
                                                            format, referenceWhole.data(), 0, format.height);
        for (auto routineFor : {ComposeRoutineFor, reference::ComposeRoutineFor}) {
          const ComposeRoutine routine = routineFor(kind.value, precision);
          routine(blendTable, {from.data(), to.data()}, progress, format, whole.data(), 0, format.height);

          // Cut points, then the ranges between them composed from the last to the first.
          std::vector<std::int32_t> cuts = {0, format.height};
          for (int i = 0; i < 40; ++i)
            cuts.push_back(std::uniform_int_distribution<std::int32_t>(0, format.height)(random));
          std::sort(cuts.begin(), cuts.end());
          std::fill(pieces.begin(), pieces.end(), kUntouched);
          for (std::size_t i = cuts.size() - 1; i > 0; --i) {
            Bytes before = pieces;
            routine(blendTable, {from.data(), to.data()}, progress, format, pieces.data(), cuts[i - 1],
                    cuts[i]);
            for (std::size_t j = 0; j < format.frameBytes; ++j) {
              if (j < rowStart(cuts[i - 1]) || j >= rowStart(cuts[i])) {
                ASSERT_EQ(pieces[j], before[j]) << "byte " << j << " outside";
              }
            }
          }
          ASSERT_EQ(whole, referenceWhole) << kind.name << " at " << format.width << " x " << format.height;
          ASSERT_EQ(pieces, whole) << kind.name << " at " << format.width << " x " << format.height;
        }
      }
    }
  }
}

}  // namespace
}  // namespace molvane
