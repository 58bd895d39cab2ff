// The composition as defined: the blend table, the percent of a frame and the
// worked values of every kind, on the table path and on the vector path alike.
#include "compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "kind_kernels.h"
#include "kind_routines.h"
#include "reference_time.h"

namespace molvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Frame = std::vector<std::uint8_t>;

// The default frame, 320 x 240 RGB24, unpadded: a byte's place is the same in any
// frame of its size.
constexpr const FrameFormat& kFrame = kDefaultFrameFormat;
constexpr std::size_t kFrameBytes = kFrame.frameBytes;

// A frame with one byte value throughout, 320 x 240 x 3 = 230400 bytes. Comparing two such frames
// checks every pixel and channel at once.
Frame Filled(std::uint8_t value) { return Frame(kFrameBytes, value); }

// The progress whose percent is the given one, away from any truncation edge.
double ProgressOf(int percent) { return (percent + 0.5) / 100.0; }

TEST(BlendTable, HoldsTheTruncatedPercentageOfEveryByte) {
  const BlendTable table;
  struct Case {
    int row, value, expected;
  };
  // The rows 33 and 67 truncate 84.15 to 84 and 170.85 to 170. Their sum is 254, not 255, which is
  // why a whole-percent dissolve of white into white comes out one darker.
  const Case worked[] = {{30, 200, 60},  {70, 100, 70},  {33, 255, 84},
                         {67, 255, 170}, {50, 255, 127}, {1, 99, 0}};
  for (const Case& c : worked) EXPECT_EQ(table.At(c.row, c.value), c.expected) << c.row << " " << c.value;

  for (int value = 0; value < kByteValues; ++value) {
    EXPECT_EQ(table.At(0, value), 0);
    EXPECT_EQ(table.At(100, value), value);
  }
  // The whole table against integer division, entry by entry. ASSERT ends the test at the first
  // wrong entry rather than reporting thousands.
  for (int row = 0; row < kPercentRows; ++row) {
    for (int value = 0; value < kByteValues; ++value) {
      ASSERT_EQ(table.Row(row)[value], value * row / 100) << row << " " << value;
    }
  }
}

TEST(Percent, ClampsThenTruncatesTheProductInDoublePrecision) {
  struct Case {
    double progress;
    int expected;
  };
  // 0.29 * 100 falls just below 29 in double arithmetic and so truncates to 28; rounding the
  // product would give 29. The largest double below 1 must still give 99, and NaN, which compares
  // false with both bounds, must come out as 0.
  const Case cases[] = {
      {0.29, 28},
      {0.5, 50},
      {0.0, 0},
      {-0.0, 0},
      {1.0, 100},
      {0.999, 99},
      {0.01, 1},
      {kNaN, 0},
      {-0.25, 0},
      {-kInfinity, 0},
      {1.5, 100},
      {kInfinity, 100},
      {std::numeric_limits<double>::denorm_min(), 0},
      {std::nextafter(1.0, 0.0), 99},
  };
  for (const Case& c : cases) EXPECT_EQ(Percent(c.progress), c.expected) << c.progress;
}

TEST(SmoothWeight, ClampsThenTruncatesTheProductBy1024) {
  struct Case {
    double progress;
    int expected;
  };
  // Multiplying by 1024 only changes a double's exponent, so the product is exact and truncation
  // is the only loss: 0.29 gives 296.96 and so 296. The neighbours just below 1 and 1/1024
  // therefore fall to 1023 and 0.
  const Case cases[] = {
      {0.0, 0},
      {0.29, 296},
      {0.5, 512},
      {1.0, 1024},
      {std::nextafter(1.0, 0.0), 1023},
      {kNaN, 0},
      {-kInfinity, 0},
      {-0.5, 0},
      {kInfinity, 1024},
      {1.5, 1024},
      {1.0 / 1024, 1},
      {std::nextafter(1.0 / 1024, 0.0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SmoothWeight(c.progress), c.expected) << c.progress;
}

// A ten-second dissolve at 25 frames a second: frame n ends at n * 40 ms, so 250
// frames have 250 different weights, where whole percents give 101 pictures.
TEST(SmoothWeight, TenSecondsAtTwentyFiveFramesGiveAWeightPerFrame) {
  const ReferenceTime duration = SecondsToReferenceTime(10.0);
  const ReferenceTime interval = MillisecondsToReferenceTime(40);
  std::set<int> weights, percents;
  // Each frame moves the progress by 1/250. That is 4.096 weight steps, so no two frames can share
  // a weight, but only 0.4 percent, so two or three frames in a row share a percent and none from
  // 0 to 100 is skipped.
  for (int frame = 1; frame <= 250; ++frame) {
    const double progress = static_cast<double>(frame * interval) / static_cast<double>(duration);
    weights.insert(SmoothWeight(progress));
    percents.insert(Percent(progress));
  }
  EXPECT_EQ(weights.size(), 250u);
  EXPECT_EQ(*weights.rbegin(), kSmoothWeightSteps);
  EXPECT_EQ(percents.size(), 101u);  // 0..100
}

// With a duration of 1 s and 10 ms frames, frame n ends at media time n * 10 ms
// and its progress is that divided by the duration.
TEST(Percent, FramesOfOneSecondAtTenMillisecondsFollowTheFrameNumberButThree) {
  const ReferenceTime duration = SecondsToReferenceTime(1.0);
  const ReferenceTime interval = MillisecondsToReferenceTime(10);
  for (int frame = 1; frame <= 100; ++frame) {
    const double progress = static_cast<double>(frame * interval) / static_cast<double>(duration);
    // The quotients 0.29, 0.57 and 0.58 times 100 land just below the whole number and truncate to
    // one less. The expected values pin this down, so a change to the order of the division and
    // the product shows here.
    const int expected = frame == 29 ? 28 : frame == 57 ? 56 : frame == 58 ? 57 : frame;
    EXPECT_EQ(Percent(progress), expected) << "frame " << frame;
  }
}

// Each path composes through its own routine table; the tests below hold both
// to the same values.
struct Path {
  const char* name;
  // Gives the routine for a kind and precision, or null for a kind that is not known. Both lookups
  // have this signature, so the fixture can call either without knowing which it has.
  ComposeRoutine (*routineFor)(std::int32_t kind, BlendPrecision precision);
};
// GoogleTest finds this by argument-dependent lookup and prints the path's name in a failure,
// where it would otherwise dump the struct's bytes.
void PrintTo(const Path& path, std::ostream* os) { *os << path.name; }

// Runs every test once for each Path given at the instantiation below. The expected bytes do not
// depend on the path, so a failure under one name alone points to that path's routines.
class Composition : public testing::TestWithParam<Path> {
 protected:
  // Composes into a frame that starts as a pattern, so that an unwritten byte shows.
  Frame Compose(std::int32_t kind, const std::uint8_t* from, const std::uint8_t* to, double progress,
                BlendPrecision precision = BlendPrecision::WholePercent) const {
    Frame out = Filled(0xA5);
    // With no routine for the kind the pattern comes back untouched, which the test of unknown
    // kinds relies on. The rows 0 to height cover the whole frame.
    if (ComposeRoutine routine = GetParam().routineFor(kind, precision))
      routine(table_, {from, to}, progress, kFrame, out.data(), 0, kFrame.height);
    return out;
  }

  // Handed to the routines and also read by the tests for expected bytes, so those tests cannot
  // notice a wrong table; the BlendTable test checks its contents separately.
  const BlendTable table_;
};

// Every image is uniform, so each case is one expected byte for the whole frame.
struct UniformCase {
  std::int32_t kind;
  // The progress as a routine receives it, before any clamping, so NaN, infinities and values
  // outside 0 to 1 are allowed.
  double progress;
  std::optional<std::uint8_t> from, to;  // nullopt: the image is absent
  std::uint8_t expected;
};

// With p the percent, a dissolve is T[p][to] + T[100 - p][from]: at 30, 200 and 100 give 60 + 70 =
// 130. The black fade shows the first image at 100 - 2p below the middle and the second at 2p -
// 100 above it: at 49, 2 percent of 255 is 5. The white fade is the same on inverted bytes: 100 at
// p 30 is 255 - T[40][155] = 255 - 62 = 193. A cut changes at exactly 0.5. An absent image counts
// as black, and NaN as progress 0.
const UniformCase kUniformCases[] = {
    {CrossDissolve, ProgressOf(30), 100, 200, 130},
    {CrossDissolve, ProgressOf(33), 255, 255, 254},
    {CrossDissolve, ProgressOf(50), 99, 201, 149},
    {CrossDissolve, ProgressOf(0), 17, 230, 17},
    {CrossDissolve, ProgressOf(100), 17, 230, 230},
    {CrossDissolve, 0.5, 255, 255, 254},
    {CrossDissolve, kNaN, 17, 230, 17},
    {CrossDissolve, -0.5, 17, 230, 17},
    {CrossDissolve, kInfinity, 17, 230, 230},
    {CrossDissolve, 2.0, 17, 230, 230},
    {CrossDissolve, ProgressOf(30), std::nullopt, 200, 60},
    {CrossDissolve, ProgressOf(30), 100, std::nullopt, 70},
    {FadeThroughBlack, ProgressOf(30), 100, 7, 40},
    {FadeThroughBlack, ProgressOf(30), 200, 7, 80},
    {FadeThroughBlack, ProgressOf(70), 7, 200, 80},
    {FadeThroughBlack, ProgressOf(49), 255, 7, 5},
    {FadeThroughBlack, 0.5, 255, 255, 0},
    {FadeThroughBlack, ProgressOf(51), 7, 255, 5},
    {FadeThroughBlack, ProgressOf(0), 17, 230, 17},
    {FadeThroughBlack, 1.0, 17, 230, 230},
    {FadeThroughBlack, kNaN, 17, 230, 17},
    {FadeThroughBlack, -kInfinity, 17, 230, 17},
    {FadeThroughBlack, kInfinity, 17, 230, 230},
    {FadeThroughBlack, ProgressOf(30), std::nullopt, 200, 0},
    {FadeThroughBlack, ProgressOf(70), 200, std::nullopt, 0},
    {Cut, 0.5, 17, 230, 230},
    {Cut, std::nextafter(0.5, 0.0), 17, 230, 17},
    {Cut, kNaN, 17, 230, 17},
    {Cut, -1.0, 17, 230, 17},
    {Cut, -kInfinity, 17, 230, 17},
    {Cut, kInfinity, 17, 230, 230},
    {Cut, 0.75, 17, std::nullopt, 0},
    {Cut, 0.25, std::nullopt, 230, 0},
    {Black, ProgressOf(30), 17, 230, 0},
    {Black, kNaN, 17, 230, 0},
    // The black fade mirrored: 255 - T[40][255 - v] at p 30.
    {FadeThroughWhite, ProgressOf(30), 100, 7, 193},
    {FadeThroughWhite, ProgressOf(30), 200, 7, 233},
    {FadeThroughWhite, ProgressOf(70), 7, 200, 233},
    {FadeThroughWhite, ProgressOf(49), 0, 7, 250},
    {FadeThroughWhite, 0.5, 0, 0, 255},
    {FadeThroughWhite, ProgressOf(51), 7, 0, 250},
    {FadeThroughWhite, ProgressOf(0), 17, 230, 17},
    {FadeThroughWhite, 1.0, 17, 230, 230},
    {FadeThroughWhite, kNaN, 17, 230, 17},
    {FadeThroughWhite, kInfinity, 17, 230, 230},
    {FadeThroughWhite, ProgressOf(30), std::nullopt, 200, 153},
    {FadeThroughWhite, ProgressOf(70), 200, std::nullopt, 153},
    {FadeThroughWhite, 1.0, 200, std::nullopt, 0},
    // Uniform images: a pixel from either is the same byte.
    {RandomDissolve, ProgressOf(0), 17, 230, 17},
    {RandomDissolve, 1.0, 17, 230, 230},
    {RandomDissolve, kNaN, 17, 230, 17},
    {RandomDissolve, ProgressOf(60), 99, 99, 99},
    {RandomDissolve, 1.0, 17, std::nullopt, 0},
};

TEST_P(Composition, GivesTheWorkedValues) {
  for (const UniformCase& c : kUniformCases) {
    // The zero frame made for an absent image is never handed over: Compose gets a null pointer
    // then, so the routine's own handling of absence is what is tested.
    const Frame from = Filled(c.from.value_or(0)), to = Filled(c.to.value_or(0));
    const Frame out = Compose(c.kind, c.from ? from.data() : nullptr, c.to ? to.data() : nullptr, c.progress);
    EXPECT_EQ(out, Filled(c.expected)) << TransitionKindName(c.kind) << " at " << c.progress << ": byte 0 is "
                                       << int{out[0]} << ", expected " << int{c.expected};
  }
}

TEST_P(Composition, AbsentImagesGiveBlackForEveryKind) {
  const double progresses[] = {0.0, ProgressOf(30), 0.5, ProgressOf(70), 1.0, kNaN, -1.0, kInfinity};
  const Frame black = Filled(0);
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    for (double progress : progresses) {
      const Frame absent = Compose(kind.value, nullptr, nullptr, progress);
      // An absent image must equal a black one at every progress. This is checked ahead of the
      // skip below because it holds for the white fade too: at 30 percent both sides are 255 - 102
      // = 153.
      EXPECT_EQ(absent, Compose(kind.value, black.data(), black.data(), progress))
          << kind.name << " " << progress;
      // The one kind that shows more than its images: white halfway.
      if (kind.value == FadeThroughWhite) continue;
      EXPECT_EQ(absent, Filled(0)) << kind.name << " " << progress;
    }
  }
}

// Images whose bytes differ from each other catch a routine that mixes up
// positions, images or rows.
TEST_P(Composition, WorksByteByByte) {
  Frame from(kFrameBytes), to(kFrameBytes);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    from[i] = static_cast<std::uint8_t>(i);
    // The i / 256 term makes the second image differ from one run of 256 bytes to the next: 3 *
    // 256 wraps to 0, so 256 bytes further on the value is one higher. A read displaced by 256
    // bytes would otherwise go unnoticed.
    to[i] = static_cast<std::uint8_t>(i / 256 + 3 * i);
  }
  const Frame cut = Compose(Cut, from.data(), to.data(), 0.6);
  EXPECT_EQ(cut, to);
  const Frame dissolve = Compose(CrossDissolve, from.data(), to.data(), ProgressOf(40));
  // 20 percent lies in the first half, where the first image shows at 100 - 2 * 20 = 60 percent,
  // hence row 60 in the check below. The second image must leave no trace.
  const Frame fade = Compose(FadeThroughBlack, from.data(), to.data(), ProgressOf(20));
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    ASSERT_EQ(dissolve[i], table_.At(40, to[i]) + table_.At(60, from[i])) << "byte " << i;
    ASSERT_EQ(fade[i], table_.At(60, from[i])) << "byte " << i;
  }
}

TEST_P(Composition, UnknownKindsLeaveTheBufferAsItWas) {
  const Frame from = Filled(17), to = Filled(230);
  // Values just past the list, well past it, negative, and at both ends of the int range, so that
  // a lookup that tests only one bound, or indexes before testing, is caught.
  for (std::int32_t kind : {kTransitionKindCount, 7, 255, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(GetParam().routineFor(kind, BlendPrecision::WholePercent), nullptr) << kind;
    EXPECT_EQ(Compose(kind, from.data(), to.data(), 0.5), Filled(0xA5)) << kind;
  }
}

// Weights out of 1024, each byte rounded to nearest with ties up.
const UniformCase kSmoothCases[] = {
    {CrossDissolve, 0.3, 100, 200, 130},           // w 307: 130.48
    {CrossDissolve, 0.5, 0, 1, 1},                 // 0.5 exactly: up
    {CrossDissolve, 0.5, 1, 0, 1},                 // either way round
    {CrossDissolve, 0.5, 99, 200, 150},            // 149.5: up
    {CrossDissolve, 1023.0 / 1024, 0, 255, 255},   // 254.75
    {CrossDissolve, 1.0 / 1024, 255, 0, 255},      // 254.75
    {CrossDissolve, 0.4, std::nullopt, 255, 102},  // w 409: 101.86
    {CrossDissolve, kNaN, 17, 230, 17},
    {CrossDissolve, 2.0, 17, 230, 230},
    {FadeThroughBlack, 0.25, 255, 7, 128},  // 255 / 2 = 127.5: up
    {FadeThroughBlack, 0.75, 7, 255, 128},
    {FadeThroughBlack, 0.5, 255, 255, 0},
    {FadeThroughBlack, 511.0 / 1024, 255, 7, 0},  // s 2: 0.498
    {FadeThroughBlack, 1.0, 17, 230, 230},
    {FadeThroughBlack, 0.25, std::nullopt, 230, 0},
    {Cut, 0.5, 17, 230, 230},
    {Black, 0.3, 17, 230, 0},
    {FadeThroughWhite, 0.25, 0, 7, 127},  // 255 - 127.5 = 127.5: down, as black's goes up
    {FadeThroughWhite, 0.75, 7, 0, 127},
    {FadeThroughWhite, 0.5, 0, 0, 255},
    {FadeThroughWhite, 511.0 / 1024, 0, 7, 255},  // s 2: 255 - 0.498
    {FadeThroughWhite, 0.25, std::nullopt, 7, 127},
    {FadeThroughWhite, 1.0, 17, 230, 230},
    {RandomDissolve, 0.0, 17, 230, 17},
    {RandomDissolve, 1.0, 17, 230, 230},
    {RandomDissolve, 0.3, 99, 99, 99},
};

TEST_P(Composition, SmoothBlendGivesTheWorkedValues) {
  // With w the truncated progress * 1024, a dissolve byte is (from * (1024 - w) + to * w + 512) /
  // 1024. At 0.3, w is 307 and 100 * 717 + 200 * 307 = 133100; adding 512 and dividing gives 130.
  // The fades scale by s = 1024 - 2w in the first half, so 0.25 gives s 512 and 255 becomes 128.
  // The white fade rounds the inverted byte and then inverts back, which turns 0 into 255 - 128 =
  // 127.
  for (const UniformCase& c : kSmoothCases) {
    const Frame from = Filled(c.from.value_or(0)), to = Filled(c.to.value_or(0));
    const Frame out = Compose(c.kind, c.from ? from.data() : nullptr, c.to ? to.data() : nullptr, c.progress,
                              BlendPrecision::Smooth);
    EXPECT_EQ(out, Filled(c.expected)) << TransitionKindName(c.kind) << " at " << c.progress << ": byte 0 is "
                                       << int{out[0]} << ", expected " << int{c.expected};
  }
}

// With whole percents white into white dips to 254; the smooth blend keeps every
// picture itself on every weight.
TEST_P(Composition, SmoothDissolveOfAPictureIntoItselfIsThatPicture) {
  Frame picture(kFrameBytes);
  // The first 256 bytes already hold every byte value, as 7 is odd, so each weight is tried on
  // each value. White is the case that whole percents darken.
  for (std::size_t i = 0; i < kFrameBytes; ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  const Frame white = Filled(255);
  // Both shares of a byte v add up to v * 1024 whatever the weight, and the 512 added for rounding
  // is lost in the division, so v comes back exactly. All 1025 weights are tried.
  for (int weight = 0; weight <= kSmoothWeightSteps; ++weight) {
    // A weight over 1024 is exact in a double, so the truncation inside SmoothWeight returns this
    // very weight and the loop skips none.
    const double progress = static_cast<double>(weight) / kSmoothWeightSteps;
    ASSERT_EQ(Compose(CrossDissolve, white.data(), white.data(), progress, BlendPrecision::Smooth), white)
        << "weight " << weight;
    ASSERT_EQ(Compose(CrossDissolve, picture.data(), picture.data(), progress, BlendPrecision::Smooth),
              picture)
        << "weight " << weight;
  }
}

// The random dissolve at worked pixels, whose moments are PixelMoment's values
// written out here (x, y from the top left, and the percent and 1/1024 step of each
// moment), then over every step: each pixel whole from one image, the second
// image's pixels only growing, in number the step's share of the frame.
TEST_P(Composition, RandomDissolveSwitchesEachPixelWholeAtItsOwnMoment) {
  Frame from(kFrameBytes), to(kFrameBytes);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    from[i] = static_cast<std::uint8_t>(i % 251);
    // Flipping the top bit makes the two images differ in every byte, so no pixel can match both
    // and the origin of each one is certain.
    to[i] = static_cast<std::uint8_t>(from[i] ^ 0x80);
  }
  // Returns 2 for a pixel wholly of the second image, 1 for one wholly of the first, and 0 for
  // anything else, such as a blend or a mix of channels.
  const auto shows = [&](const Frame& frame, int x, int y) {
    // The rows lie bottom up in memory while y counts from the top, so the pixel at 0, 0 starts at
    // byte 239 * 960 = 229440.
    const std::size_t at = static_cast<std::size_t>(kFrame.height - 1 - y) * kFrame.stride + 3 * x;
    const bool second = frame[at] == to[at] && frame[at + 1] == to[at + 1] && frame[at + 2] == to[at + 2];
    const bool first =
        frame[at] == from[at] && frame[at + 1] == from[at + 1] && frame[at + 2] == from[at + 2];
    return second ? 2 : first ? 1 : 0;
  };
  struct Worked {
    int x, y;
    // The moment is a fraction of 65536, and the other two columns are it scaled and truncated.
    // For 0xB4EA, which is 46314, the percent is 46314 * 100 / 65536 = 70.67, so 70, and the step
    // is 46314 / 64 = 723.66, so 723.
    std::uint16_t moment;
    int percent, step;
  };
  const Worked worked[] = {{0, 0, 0x0000, 0, 0},
                           {1, 0, 0xB4EA, 70, 723},
                           {0, 1, 0xE1C7, 88, 903},
                           {319, 239, 0x2268, 13, 137},
                           {200, 100, 0x391D, 22, 228}};
  for (const Worked& w : worked) {
    // The moment is checked by itself first, so a changed moment function can be told from a
    // routine that does not follow it.
    EXPECT_EQ(vector::PixelMoment(w.x, w.y), w.moment) << w.x << ", " << w.y;
    // A pixel still shows the first image at the truncated value of its moment and the second one
    // step later. So even the pixel with moment 0 belongs to the first image at progress 0.
    EXPECT_EQ(shows(Compose(RandomDissolve, from.data(), to.data(), ProgressOf(w.percent)), w.x, w.y), 1);
    EXPECT_EQ(shows(Compose(RandomDissolve, from.data(), to.data(), ProgressOf(w.percent + 1)), w.x, w.y), 2);
    // The step over 1024 is exact, so unlike the percent it needs no half step to stay clear of a
    // truncation edge.
    EXPECT_EQ(shows(Compose(RandomDissolve, from.data(), to.data(), w.step / 1024.0, BlendPrecision::Smooth),
                    w.x, w.y),
              1);
    EXPECT_EQ(
        shows(Compose(RandomDissolve, from.data(), to.data(), (w.step + 1) / 1024.0, BlendPrecision::Smooth),
              w.x, w.y),
        2);
  }
  const int pixels = kFrame.width * kFrame.height;
  for (const BlendPrecision precision : {BlendPrecision::WholePercent, BlendPrecision::Smooth}) {
    const int steps = precision == BlendPrecision::Smooth ? kSmoothWeightSteps : 100;
    // Remembers which pixels have changed over, from one step to the next. It starts afresh for
    // each precision, since each run begins again at the first image.
    std::vector<bool> switched(pixels, false);
    // Whole percents take all 101 steps. The smooth run goes by 31, which makes 34 frames and ends
    // at 1023, so the full weight is not reached here; the worked values cover it.
    for (int step = 0; step <= steps; step += precision == BlendPrecision::Smooth ? 31 : 1) {
      // The half step keeps the progress between truncation edges. At the last percent it makes
      // 1.005, which is clamped to 100.
      const Frame frame = Compose(RandomDissolve, from.data(), to.data(), (step + 0.5) / steps, precision);
      int count = 0;
      for (int y = 0; y < kFrame.height; ++y) {
        for (int x = 0; x < kFrame.width; ++x) {
          const int shown = shows(frame, x, y);
          ASSERT_NE(shown, 0) << "pixel " << x << ", " << y << " is neither image's at step " << step;
          const bool second = shown == 2;
          // Once a pixel shows the second image it must keep it, otherwise the picture would
          // flicker as the progress grows. The check reads the earlier state, so it has to come
          // before the update.
          ASSERT_TRUE(second || !switched[y * kFrame.width + x])
              << "pixel " << x << ", " << y << " went back";
          switched[y * kFrame.width + x] = second;
          count += second ? 1 : 0;
        }
      }
      const int expected = static_cast<int>(static_cast<long long>(pixels) * std::min(step, steps) / steps);
      // The moments are spread only roughly evenly, so the count may be off by one percent of the
      // frame, 768 pixels. At 30 percent, for example, 76800 * 30 / 100 = 23040 are expected.
      EXPECT_NEAR(count, expected, pixels / 100) << "step " << step << " of " << steps;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Composition,
                         testing::Values(Path{"Vector", ComposeRoutineFor},
                                         Path{"Table", reference::ComposeRoutineFor}),
                         [](const testing::TestParamInfo<Path>& info) {
                           // The name becomes the last part of the test's name, as in
                           // BothPaths/Composition.WorksByteByByte/Vector. GoogleTest accepts only
                           // letters, digits and underscores there, and the names must differ.
                           return std::string(info.param.name);
                         });

TEST(ComposeFrame, RunsTheRoutineOfTheKindOrNone) {
  struct Expected {
    std::int32_t kind;
    // Points to the kind's own set of four routines, vector and reference at each precision. The
    // lookups are compared with it by address, so a swap of two routines shows even where their
    // pictures would agree.
    const KindRoutines* routines;
    const char* name;
    const char* toolName;
  };
  const Expected kinds[] = {
      {FadeThroughBlack, &kFadeThroughBlackRoutines, "FadeThroughBlack", "fade-through-black"},
      {CrossDissolve, &kCrossDissolveRoutines, "CrossDissolve", "dissolve"},
      {Cut, &kCutRoutines, "Cut", "cut"},
      {Black, &kBlackRoutines, "Black", "black"},
      {FadeThroughWhite, &kFadeThroughWhiteRoutines, "FadeThroughWhite", "fade-white"},
      {RandomDissolve, &kRandomDissolveRoutines, "RandomDissolve", "random-dissolve"},
  };
  for (const Expected& expected : kinds) {
    const std::int32_t kind = expected.kind;
    // Left out, the precision means whole percent; this line and the reference one below hold that
    // default in place.
    EXPECT_EQ(ComposeRoutineFor(kind), expected.routines->wholePercent) << kind;
    EXPECT_EQ(ComposeRoutineFor(kind, BlendPrecision::Smooth), expected.routines->smooth) << kind;
    EXPECT_EQ(reference::ComposeRoutineFor(kind), expected.routines->referenceWholePercent) << kind;
    EXPECT_EQ(reference::ComposeRoutineFor(kind, BlendPrecision::Smooth), expected.routines->referenceSmooth)
        << kind;
    EXPECT_STREQ(TransitionKindName(kind), expected.name);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(FindTransitionKind(kind), nullptr);
    EXPECT_STREQ(FindTransitionKind(kind)->toolName, expected.toolName);
  }
  // Every kind of the list composes, on both paths, at both precisions.
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    for (BlendPrecision precision : {BlendPrecision::WholePercent, BlendPrecision::Smooth}) {
      EXPECT_NE(ComposeRoutineFor(kind.value, precision), nullptr) << kind.name;
      EXPECT_NE(reference::ComposeRoutineFor(kind.value, precision), nullptr) << kind.name;
    }
  }
  EXPECT_EQ(TransitionKindName(kTransitionKindCount), nullptr);
  EXPECT_EQ(TransitionKindName(-1), nullptr);

  const BlendTable table;
  const Frame from = Filled(100), to = Filled(200);
  Frame out = Filled(0xA5);
  // 30 percent of 200 and 70 percent of 100 make 60 + 70 = 130.
  ComposeFrame(CrossDissolve, table, {from.data(), to.data()}, ProgressOf(30), kFrame, out.data(), 0,
               kFrame.height);
  EXPECT_EQ(out, Filled(130));
  // The buffer still holds the last result, and a kind that is not in the list must leave it so.
  // The two calls therefore have to stay in this order.
  ComposeFrame(-1, table, {from.data(), to.data()}, ProgressOf(30), kFrame, out.data(), 0, kFrame.height);
  EXPECT_EQ(out, Filled(130));
}

}  // namespace
}  // namespace molvane
