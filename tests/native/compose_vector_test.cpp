// The vector path against the table path: every kernel set this processor runs,
// every percent, every pair of bytes; random misaligned buffers of odd lengths;
// and whole frames through the production routines.
#include "compose_vector.h"

#include <gtest/gtest.h>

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

// Random lengths (odd ones and those shorter than a vector included) and start
// offsets; the bytes around the output must stay untouched.
TEST_P(Kernels, EqualTheTableOnMisalignedBuffersOfAnyLength) {
  constexpr std::size_t kMaxLength = 700, kMaxOffset = 63, kGuard = 64;
  constexpr std::uint8_t kGuardByte = 0x5A;
  std::mt19937 random(20240607);
  std::uniform_int_distribution<int> byte(0, 255), percentOf(0, 100);
  std::uniform_int_distribution<std::size_t> lengthOf(0, kMaxLength), offsetOf(0, kMaxOffset);
  Bytes to(kMaxLength + kMaxOffset), from(kMaxLength + kMaxOffset);
  for (int trial = 0; trial < 3000; ++trial) {
    for (auto& b : to) b = static_cast<std::uint8_t>(byte(random));
    for (auto& b : from) b = static_cast<std::uint8_t>(byte(random));
    const std::size_t length = trial < 64 ? trial : lengthOf(random);
    const std::size_t toOffset = offsetOf(random), fromOffset = offsetOf(random),
                      outOffset = offsetOf(random);
    const int percent = percentOf(random);
    const bool blend = trial % 2 == 0;
    Bytes out(kGuard + kMaxOffset + kMaxLength + kGuard, kGuardByte);
    std::uint8_t* const target = out.data() + kGuard + outOffset;
    if (blend) {
      vector::BlendBytes(kernels(), &to[toOffset], &from[fromOffset], percent, target, length);
    } else {
      vector::ScaleBytes(kernels(), &to[toOffset], percent, target, length);
    }
    for (std::size_t i = 0; i < length; ++i) {
      const int expected =
          table_.At(percent, to[toOffset + i]) + (blend ? table_.At(100 - percent, from[fromOffset + i]) : 0);
      ASSERT_EQ(target[i], expected) << (blend ? "blend" : "scale") << " trial " << trial << " byte " << i
                                     << " of " << length << " at " << percent;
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

// The production routines against the table routines on whole frames of random
// bytes, for every percent and the edges of the progress, with and without images.
TEST(ComposeRoutines, MatchTheTablePathOnWholeFrames) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes from(kFrameBytes), to(kFrameBytes), fast(kFrameBytes), table(kFrameBytes);
  for (auto& b : from) b = static_cast<std::uint8_t>(byte(random));
  for (auto& b : to) b = static_cast<std::uint8_t>(byte(random));

  std::vector<double> progresses;
  for (int percent = 0; percent <= 100; ++percent) progresses.push_back((percent + 0.5) / 100.0);
  const double edges[] = {0.0,
                          0.29,
                          0.5,
                          1.0,
                          -0.5,
                          7.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  progresses.insert(progresses.end(), std::begin(edges), std::end(edges));
  const FrameImages imageSets[] = {{from.data(), to.data()}, {nullptr, to.data()}, {from.data(), nullptr}};

  const BlendTable blendTable;
  for (std::int32_t kind = 0; kind < kTransitionKindCount; ++kind) {
    for (const FrameImages& images : imageSets) {
      for (double progress : progresses) {
        ComposeRoutineFor(kind)(blendTable, images, progress, fast.data(), 0, kFrameBytes);
        reference::ComposeRoutineFor(kind)(blendTable, images, progress, table.data(), 0, kFrameBytes);
        ASSERT_EQ(fast, table) << TransitionKindName(kind) << " at " << progress << ", from "
                               << (images.from ? "set" : "absent") << ", to "
                               << (images.to ? "set" : "absent");
      }
    }
  }
}

}  // namespace
}  // namespace molvane
