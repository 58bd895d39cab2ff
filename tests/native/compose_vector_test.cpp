// The vector path against the table path: every kernel set of the build (those
// this processor cannot run skipped with the reason), every percent, every pair of
// bytes; random misaligned buffers of odd lengths; whole frames through the
// production routines; and the choice of the set.
#include "compose_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compose.h"
#include "x86_features.h"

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

std::vector<const vector::Kernels*> ListOf(const vector::KernelSets& sets) {
  return {sets.sets, sets.sets + sets.count};
}

bool IsSupported(const vector::Kernels& kernels) {
  const std::vector<const vector::Kernels*> supported = ListOf(vector::SupportedKernels());
  return std::find(supported.begin(), supported.end(), &kernels) != supported.end();
}

// What the processor and the system report, for the message of a set that is skipped.
std::string DescribeX86Support() {
  const vector::X86Registers registers = vector::ReadX86Registers();
  char text[256];
  std::snprintf(
      text, sizeof text,
      "CPUID max leaf %u, leaf 1 ECX 0x%08X (OSXSAVE %d, AVX %d), leaf 7 EBX 0x%08X (AVX2 %d, "
      "AVX-512F %d, AVX-512BW %d), XCR0 0x%llX (YMM state %d, ZMM and opmask state %d)",
      registers.maxLeaf, registers.leaf1Ecx, (registers.leaf1Ecx & vector::kLeaf1OsXsave) != 0,
      (registers.leaf1Ecx & vector::kLeaf1Avx) != 0, registers.leaf7Ebx,
      (registers.leaf7Ebx & vector::kLeaf7Avx2) != 0, (registers.leaf7Ebx & vector::kLeaf7Avx512F) != 0,
      (registers.leaf7Ebx & vector::kLeaf7Avx512BW) != 0, static_cast<unsigned long long>(registers.xcr0),
      (registers.xcr0 & vector::kXcr0YmmState) == vector::kXcr0YmmState,
      (registers.xcr0 & vector::kXcr0ZmmState) == vector::kXcr0ZmmState);
  return text;
}

// The set the environment requests; null for none (unset or empty).
const char* Requested() {
  const char* const request = std::getenv(vector::kKernelSetVariable);
  return request && request[0] != '\0' ? request : nullptr;
}

// Without a request the widest supported set. CTest also runs this with each
// set's name in the variable (compose_vector_test.forced.*), and the whole-frame
// tests below then go through that set.
TEST(SelectedKernels, IsTheWidestSupportedSetUnlessAnotherIsRequested) {
  const std::vector<const vector::Kernels*> sets = ListOf(vector::SupportedKernels());
  ASSERT_FALSE(sets.empty());
  EXPECT_STREQ(sets.front()->name, "portable");
  const vector::Kernels& selected = vector::SelectedKernels();
  testing::Test::RecordProperty("selected", selected.name);
  const char* const request = Requested();
  if (!request) {
    EXPECT_EQ(&selected, sets.back());
    EXPECT_EQ(vector::SelectedKernelChoice().reason, vector::KernelChoiceReason::Widest);
    return;
  }
  const auto requested = std::find_if(sets.begin(), sets.end(), [request](const vector::Kernels* set) {
    return std::strcmp(set->name, request) == 0;
  });
  if (requested == sets.end()) {
    EXPECT_EQ(&selected, sets.back());
    EXPECT_NE(vector::SelectedKernelChoice().reason, vector::KernelChoiceReason::Requested);
    GTEST_SKIP() << request << " requested, not supported here: " << DescribeX86Support();
  }
  EXPECT_EQ(&selected, *requested);
  EXPECT_EQ(vector::SelectedKernelChoice().reason, vector::KernelChoiceReason::Requested);
}

// A request picks a supported set by its exact name; a built set that is not
// supported, or a name of no set, is refused and gives the widest supported set.
TEST(ChooseKernels, HonoursOnlyTheNameOfASupportedSet) {
  const std::vector<const vector::Kernels*> built = ListOf(vector::BuiltKernels());
  if (built.size() < 3) GTEST_SKIP() << "this build has no vector sets beyond " << built.back()->name;
  // As on a processor with SSE2 alone: portable and sse2 supported, the wider sets built.
  const vector::KernelSets supported = {{built[0], built[1]}, 2};
  const vector::Kernels* const portable = built[0];
  const vector::Kernels* const widest = built[1];
  struct Case {
    const char* request;
    const vector::Kernels* expected;
    vector::KernelChoiceReason reason;
  };
  using Reason = vector::KernelChoiceReason;
  const Case cases[] = {
      {nullptr, widest, Reason::Widest},         {"", widest, Reason::Widest},
      {"portable", portable, Reason::Requested}, {"sse2", widest, Reason::Requested},
      {"avx2", widest, Reason::Unsupported},     {"avx512", widest, Reason::Unsupported},
      {"AVX2", widest, Reason::Unknown},         {"avx", widest, Reason::Unknown},
      {"sse2 ", widest, Reason::Unknown},        {"avx5120", widest, Reason::Unknown},
  };
  for (const Case& c : cases) {
    const vector::KernelChoice choice = vector::ChooseKernels(c.request, supported);
    const std::string request = c.request ? c.request : "(none)";
    EXPECT_EQ(choice.kernels, c.expected) << request;
    EXPECT_EQ(choice.reason, c.reason) << request;
  }
  // With every built set supported, each name gives its own set.
  const vector::KernelSets all = vector::BuiltKernels();
  for (const vector::Kernels* set : built) {
    EXPECT_EQ(vector::ChooseKernels(set->name, all).kernels, set) << set->name;
  }
}

// The choice of each set from CPUID and XCR0: an instruction counts only where the
// system also saves the registers it uses.
TEST(X86Features, NeedTheInstructionsAndTheSavedState) {
  using vector::X86Registers;
  constexpr std::uint32_t kLeaf1 = vector::kLeaf1OsXsave | vector::kLeaf1Avx;
  constexpr std::uint32_t kAvx512 = vector::kLeaf7Avx2 | vector::kLeaf7Avx512F | vector::kLeaf7Avx512BW;
  struct Case {
    const char* what;
    X86Registers registers;
    bool avx2, avx512bw;
  };
  const Case cases[] = {
      {"nothing reported", {0, 0, 0, 0}, false, false},
      {"AVX-512 with every state saved", {13, kLeaf1, kAvx512, 0xE7}, true, true},
      {"AVX-512 with every state saved, beside other XCR0 bits", {13, kLeaf1, kAvx512, 0x2FF}, true, true},
      {"AVX2 alone", {13, kLeaf1, vector::kLeaf7Avx2, 0x07}, true, false},
      {"AVX-512 under a system saving only the YMM state", {13, kLeaf1, kAvx512, 0x07}, true, false},
      {"AVX-512 without the opmask state", {13, kLeaf1, kAvx512, 0xC7}, true, false},
      {"AVX-512 without the upper ZMM0-15 halves", {13, kLeaf1, kAvx512, 0xA7}, true, false},
      {"AVX-512 without ZMM16-31", {13, kLeaf1, kAvx512, 0x67}, true, false},
      {"AVX-512 with the ZMM state but not the YMM state", {13, kLeaf1, kAvx512, 0xE3}, false, false},
      {"AVX-512F without BW", {13, kLeaf1, vector::kLeaf7Avx2 | vector::kLeaf7Avx512F, 0xE7}, true, false},
      {"AVX-512BW without F", {13, kLeaf1, vector::kLeaf7Avx2 | vector::kLeaf7Avx512BW, 0xE7}, true, false},
      {"no OSXSAVE: XCR0 unreadable", {13, vector::kLeaf1Avx, kAvx512, 0xE7}, false, false},
      {"no AVX bit", {13, vector::kLeaf1OsXsave, kAvx512, 0xE7}, false, false},
      {"leaf 7 beyond the highest leaf", {6, kLeaf1, kAvx512, 0xE7}, false, false},
  };
  for (const Case& c : cases) {
    const vector::X86Features features = vector::FeaturesOf(c.registers);
    EXPECT_EQ(features.avx2, c.avx2) << c.what;
    EXPECT_EQ(features.avx512bw, c.avx512bw) << c.what;
  }
}

// The registers as read here against the compiler's own processor checks, which
// test the same bits and the same saved state.
TEST(X86Features, AgreeWithTheCompilersCheckOnThisProcessor) {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  const vector::X86Features features = vector::FeaturesOf(vector::ReadX86Registers());
  EXPECT_EQ(features.avx2, __builtin_cpu_supports("avx2") != 0) << DescribeX86Support();
  EXPECT_EQ(features.avx512bw,
            __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0)
      << DescribeX86Support();
  testing::Test::RecordProperty("registers", DescribeX86Support());
#else
  GTEST_SKIP() << "not an x86 processor";
#endif
}

class Kernels : public testing::TestWithParam<const vector::Kernels*> {
 protected:
  // Every built set is a case, so a set this processor cannot run shows as
  // skipped, with the reason, rather than missing.
  void SetUp() override {
    if (!IsSupported(kernels())) {
      GTEST_SKIP() << kernels().name
                   << " not run: not supported by this processor and system: " << DescribeX86Support();
    }
  }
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
  std::vector<std::int16_t> multipliers(65536);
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
    // A weight per byte: over the rounds every pair meets every weight, the whole
    // one's stand-in 32767 included.
    for (std::size_t i = 0; i < out.size(); ++i) {
      multipliers[i] = vector::WeightMultiplier(static_cast<int>((weight + i) % 1025));
    }
    vector::SmoothBlendWeightedBytes(kernels(), to.data(), from.data(), multipliers.data(), out.data(),
                                     out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int own = static_cast<int>((weight + i) % 1025);
      ASSERT_EQ(out[i], (from[i] * (1024 - own) + to[i] * own + 512) >> 10)
          << "weighted blend at " << own << " of to " << int{to[i]} << ", from " << int{from[i]};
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
    // A weight per byte, from a misaligned row of multipliers.
    std::vector<std::int16_t> multipliers(kMaxOffset + kMaxLength);
    for (auto& m : multipliers) m = vector::WeightMultiplier(weightOf(random));
    const std::size_t multiplierOffset = offsetOf(random);
    std::fill(out.begin(), out.end(), kGuardByte);
    vector::SmoothBlendWeightedBytes(kernels(), &to[toOffset], &from[fromOffset],
                                     &multipliers[multiplierOffset], target, length);
    for (std::size_t i = 0; i < length; ++i) {
      const int own = vector::WeightOfMultiplier(multipliers[multiplierOffset + i]);
      ASSERT_EQ(target[i], vector::SmoothBlendByte(from[fromOffset + i], to[toOffset + i], own))
          << "weighted trial " << trial << " byte " << i << " of " << length;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      const bool outside = &out[i] < target || &out[i] >= target + length;
      if (outside) {
        ASSERT_EQ(out[i], kGuardByte) << "weighted trial " << trial;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Built, Kernels, testing::ValuesIn(ListOf(vector::BuiltKernels())),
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
  const std::size_t firstEdge = progresses.size();
  progresses.insert(progresses.end(), std::begin(edges), std::end(edges));
  // The kinds from 256 on meet every step once more in the table over sizes below:
  // here they take every third step and every edge, which keeps the sanitizer's runs
  // in bounds.
  const auto stepped = [&](const TransitionKindInfo& kind, std::size_t index) {
    return kind.value < 256 || index >= firstEdge || index % 3 == 0;
  };
  const FrameImages imageSets[] = {
      {from.data(), to.data()}, {nullptr, to.data()}, {from.data(), nullptr}, {nullptr, nullptr}};

  const BlendTable blendTable;
  for (BlendPrecision precision : {BlendPrecision::WholePercent, BlendPrecision::Smooth}) {
    for (const TransitionKindInfo& kind : kTransitionKinds) {
      for (const FrameImages& images : imageSets) {
        for (std::size_t index = 0; index < progresses.size(); ++index) {
          if (!stepped(kind, index)) continue;
          const double progress = progresses[index];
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

// Every kind over a table of sizes (odd widths with row padding, the largest
// frames the filter offers), the steps at and beside the ends and the middle of
// both precisions, hard and soft edges: the fast path whole and in slices of rows
// equals the reference byte for byte.
TEST(ComposeRoutines, MatchTheReferenceOverSizesStepsAndEdges) {
  const FrameFormat formats[] = {MakeFrameFormat(1, 1, 24),      MakeFrameFormat(2, 1, 32),
                                 MakeFrameFormat(3, 5, 24),      MakeFrameFormat(3, 5, 32),
                                 MakeFrameFormat(321, 241, 24),  MakeFrameFormat(1280, 720, 24),
                                 MakeFrameFormat(1920, 1080, 32)};
  struct Steps {
    BlendPrecision precision;
    int steps;
    int at[5];
  };
  const Steps stepTable[] = {{BlendPrecision::WholePercent, 100, {0, 1, 50, 99, 100}},
                             {BlendPrecision::Smooth, kSmoothWeightSteps, {0, 1, 512, 1023, 1024}}};
  // Hard edges, a narrow band and the widest; the two largest sizes, whose
  // references are slow under the sanitizers, without the narrow band.
  const std::vector<std::int32_t> softnesses = {0, 137, kMaximumEdgeSoftness},
                                  largeSoftnesses = {0, kMaximumEdgeSoftness};
  const std::size_t largest = formats[6].frameBytes;
  std::mt19937 random(29);
  Bytes from(largest), to(largest);
  for (auto& b : from) b = static_cast<std::uint8_t>(random());
  for (auto& b : to) b = static_cast<std::uint8_t>(random());
  const BlendTable blendTable;
  for (const FrameFormat& format : formats) {
    Bytes slow(format.frameBytes), whole(format.frameBytes), sliced(format.frameBytes);
    const std::int32_t sliceRows = format.height > 100 ? 37 : 2;
    for (const Steps& steps : stepTable) {
      for (const TransitionKindInfo& kind : kTransitionKinds) {
        const ComposeRoutine fast = ComposeRoutineFor(kind.value, steps.precision);
        const ComposeRoutine reference = reference::ComposeRoutineFor(kind.value, steps.precision);
        for (int at : steps.at) {
          const double progress = at == steps.steps ? 1.0 : (at + 0.5) / steps.steps;
          for (std::int32_t softness : format.frameBytes > 1000000 ? largeSoftnesses : softnesses) {
            const ComposeStep step(progress, softness);
            reference(blendTable, {from.data(), to.data()}, step, format, slow.data(), 0, format.height);
            fast(blendTable, {from.data(), to.data()}, step, format, whole.data(), 0, format.height);
            std::fill(sliced.begin(), sliced.end(), 0xA5);
            for (std::int32_t first = format.height; first > 0; first -= sliceRows) {
              fast(blendTable, {from.data(), to.data()}, step, format, sliced.data(),
                   std::max(0, first - sliceRows), first);
            }
            const auto describe = [&] {
              return std::string(kind.name) + " at " + std::to_string(at) + "/" +
                     std::to_string(steps.steps) + ", softness " + std::to_string(softness) + ", " +
                     std::to_string(format.width) + " x " + std::to_string(format.height) + " x " +
                     std::to_string(format.bitCount);
            };
            ASSERT_TRUE(whole == slow) << describe() << ": the fast path differs from the reference";
            ASSERT_TRUE(sliced == slow) << describe() << ": the sliced fast path differs from the reference";
          }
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
