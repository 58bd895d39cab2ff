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
#include <random>
#include <set>
#include <vector>

#include "clock_hand.h"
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

Frame Filled(std::uint8_t value) { return Frame(kFrameBytes, value); }

// The progress whose percent is the given one, away from any truncation edge.
double ProgressOf(int percent) { return (percent + 0.5) / 100.0; }

TEST(BlendTable, HoldsTheTruncatedPercentageOfEveryByte) {
  const BlendTable table;
  struct Case {
    int row, value, expected;
  };
  const Case worked[] = {{30, 200, 60},  {70, 100, 70},  {33, 255, 84},
                         {67, 255, 170}, {50, 255, 127}, {1, 99, 0}};
  for (const Case& c : worked) EXPECT_EQ(table.At(c.row, c.value), c.expected) << c.row << " " << c.value;

  for (int value = 0; value < kByteValues; ++value) {
    EXPECT_EQ(table.At(0, value), 0);
    EXPECT_EQ(table.At(100, value), value);
  }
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
    const int expected = frame == 29 ? 28 : frame == 57 ? 56 : frame == 58 ? 57 : frame;
    EXPECT_EQ(Percent(progress), expected) << "frame " << frame;
  }
}

// Each path composes through its own routine table; the tests below hold both
// to the same values.
struct Path {
  const char* name;
  ComposeRoutine (*routineFor)(std::int32_t kind, BlendPrecision precision);
};
void PrintTo(const Path& path, std::ostream* os) { *os << path.name; }

class Composition : public testing::TestWithParam<Path> {
 protected:
  // Composes into a frame that starts as a pattern, so that an unwritten byte shows.
  Frame Compose(std::int32_t kind, const std::uint8_t* from, const std::uint8_t* to, double progress,
                BlendPrecision precision = BlendPrecision::WholePercent) const {
    Frame out = Filled(0xA5);
    if (ComposeRoutine routine = GetParam().routineFor(kind, precision))
      routine(table_, {from, to}, progress, kFrame, out.data(), 0, kFrame.height);
    return out;
  }

  const BlendTable table_;
};

// Every image is uniform, so each case is one expected byte for the whole frame.
struct UniformCase {
  std::int32_t kind;
  double progress;
  std::optional<std::uint8_t> from, to;  // nullopt: the image is absent
  std::uint8_t expected;
};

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
};

TEST_P(Composition, GivesTheWorkedValues) {
  for (const UniformCase& c : kUniformCases) {
    const Frame from = Filled(c.from.value_or(0)), to = Filled(c.to.value_or(0));
    const Frame out = Compose(c.kind, c.from ? from.data() : nullptr, c.to ? to.data() : nullptr, c.progress);
    EXPECT_EQ(out, Filled(c.expected)) << TransitionKindName(c.kind) << " at " << c.progress << ": byte 0 is "
                                       << int{out[0]} << ", expected " << int{c.expected};
  }
}

TEST_P(Composition, AbsentImagesGiveBlackForEveryKind) {
  const double progresses[] = {0.0, ProgressOf(30), 0.5, ProgressOf(70), 1.0, kNaN, -1.0, kInfinity};
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    for (double progress : progresses) {
      EXPECT_EQ(Compose(kind.value, nullptr, nullptr, progress), Filled(0)) << kind.name << " " << progress;
    }
  }
}

// Images whose bytes differ from each other catch a routine that mixes up
// positions, images or rows.
TEST_P(Composition, WorksByteByByte) {
  Frame from(kFrameBytes), to(kFrameBytes);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    from[i] = static_cast<std::uint8_t>(i);
    to[i] = static_cast<std::uint8_t>(i / 256 + 3 * i);
  }
  const Frame cut = Compose(Cut, from.data(), to.data(), 0.6);
  EXPECT_EQ(cut, to);
  const Frame dissolve = Compose(CrossDissolve, from.data(), to.data(), ProgressOf(40));
  const Frame fade = Compose(FadeThroughBlack, from.data(), to.data(), ProgressOf(20));
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    ASSERT_EQ(dissolve[i], table_.At(40, to[i]) + table_.At(60, from[i])) << "byte " << i;
    ASSERT_EQ(fade[i], table_.At(60, from[i])) << "byte " << i;
  }
}

TEST_P(Composition, UnknownKindsLeaveTheBufferAsItWas) {
  const Frame from = Filled(17), to = Filled(230);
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
};

TEST_P(Composition, SmoothBlendGivesTheWorkedValues) {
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
  for (std::size_t i = 0; i < kFrameBytes; ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  const Frame white = Filled(255);
  for (int weight = 0; weight <= kSmoothWeightSteps; ++weight) {
    const double progress = static_cast<double>(weight) / kSmoothWeightSteps;
    ASSERT_EQ(Compose(CrossDissolve, white.data(), white.data(), progress, BlendPrecision::Smooth), white)
        << "weight " << weight;
    ASSERT_EQ(Compose(CrossDissolve, picture.data(), picture.data(), progress, BlendPrecision::Smooth),
              picture)
        << "weight " << weight;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Composition,
                         testing::Values(Path{"Vector", ComposeRoutineFor},
                                         Path{"Table", reference::ComposeRoutineFor}),
                         [](const testing::TestParamInfo<Path>& info) {
                           return std::string(info.param.name);
                         });

// The moving kinds as a person sees them, on images whose every pixel names its
// image and its place (x, y from the top) and whose row padding names the row: B
// covers the side it enters from, round(L * t) columns or rows of it, and each image
// shows whole columns or rows of itself, moved or in place as the kind says.
TEST_P(Composition, MovingKindsShowWholePixelsOfEachImageOnTheirSides) {
  enum class Side { Left, Right, Top, Bottom };
  struct MoveCase {
    std::int32_t kind;
    Side side;  // where B enters
    bool firstMoves, secondMoves;
  };
  const MoveCase cases[] = {
      {SlideLeft, Side::Right, false, true},  {SlideRight, Side::Left, false, true},
      {SlideUp, Side::Bottom, false, true},   {SlideDown, Side::Top, false, true},
      {PushLeft, Side::Right, true, true},    {PushRight, Side::Left, true, true},
      {PushUp, Side::Bottom, true, true},     {PushDown, Side::Top, true, true},
      {RevealLeft, Side::Right, true, false}, {RevealRight, Side::Left, true, false},
      {RevealUp, Side::Bottom, true, false},  {RevealDown, Side::Top, true, false},
  };
  // 13 x 7 RGB24: rows of 39 bytes and one of padding.
  const FrameFormat format = MakeFrameFormat(13, 7, 24);
  const int width = format.width, height = format.height;
  constexpr std::uint8_t kFirst = 0x40, kSecond = 0x80;
  const auto imageOf = [&](std::uint8_t tag) {
    Frame image(format.frameBytes);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = &image[static_cast<std::size_t>(height - 1 - y) * format.stride];
      for (int x = 0; x < width; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x);
        row[3 * x + 1] = static_cast<std::uint8_t>(y);
        row[3 * x + 2] = tag;
      }
      row[3 * width] = static_cast<std::uint8_t>(tag + y);
    }
    return image;
  };
  const Frame from = imageOf(kFirst), to = imageOf(kSecond);
  struct Precision {
    BlendPrecision precision;
    int denominator;
  };
  for (const Precision& precision : {Precision{BlendPrecision::WholePercent, 100},
                                     Precision{BlendPrecision::Smooth, kSmoothWeightSteps}}) {
    for (const MoveCase& c : cases) {
      const bool columns = c.side == Side::Left || c.side == Side::Right;
      const int length = columns ? width : height;
      for (int n = 0; n <= precision.denominator; ++n) {
        Frame out(format.frameBytes, 0xA5);
        const double progress = (n + 0.25) / precision.denominator;
        GetParam().routineFor(c.kind, precision.precision)(
            table_, {from.data(), to.data()}, ComposeStep(progress, 500), format, out.data(), 0, height);
        const int s = (2 * length * n + precision.denominator) / (2 * precision.denominator);
        for (int y = 0; y < height; ++y) {
          const std::uint8_t* row = &out[static_cast<std::size_t>(height - 1 - y) * format.stride];
          for (int x = 0; x < width; ++x) {
            const bool second = c.side == Side::Right    ? x >= width - s
                                : c.side == Side::Left   ? x < s
                                : c.side == Side::Bottom ? y >= height - s
                                                         : y < s;
            int sourceX = x, sourceY = y;
            if (second && c.secondMoves) {  // its edge enters first
              if (c.side == Side::Right) sourceX = x - (width - s);
              if (c.side == Side::Left) sourceX = x + (width - s);
              if (c.side == Side::Bottom) sourceY = y - (height - s);
              if (c.side == Side::Top) sourceY = y + (height - s);
            }
            if (!second && c.firstMoves) {  // away from B's side
              if (c.side == Side::Right) sourceX = x + s;
              if (c.side == Side::Left) sourceX = x - s;
              if (c.side == Side::Bottom) sourceY = y + s;
              if (c.side == Side::Top) sourceY = y - s;
            }
            const std::uint8_t tag = second ? kSecond : kFirst;
            ASSERT_TRUE(row[3 * x] == sourceX && row[3 * x + 1] == sourceY && row[3 * x + 2] == tag)
                << TransitionKindName(c.kind) << " at " << n << "/" << precision.denominator << ": pixel ("
                << x << ", " << y << ") is (" << int{row[3 * x]} << ", " << int{row[3 * x + 1]} << ") of "
                << int{row[3 * x + 2]} << ", expected (" << sourceX << ", " << sourceY << ") of " << int{tag};
            if (x == width - 1) {
              EXPECT_EQ(row[3 * width], tag + sourceY)
                  << TransitionKindName(c.kind) << " padding of row " << y;
            }
          }
        }
      }
    }
  }
}

// The kinds with an edge about the centre, hard and soft: B's weight in every pixel
// only grows, from none at t = 0 to all at t = 1; hard edges give every pixel all A or
// all B; and away from the band's ends (by more than a pixel) the pixels are all A or
// all B where the continuous geometry puts them: the edge travels a distance L (the
// radius to the corners, or a turn) with a band of softness / 1000 of L, at
// p = t (L + band).
TEST_P(Composition, ShapesAboutTheCentreGrowTheSecondImageMonotonically) {
  struct Place {
    double distance, travel, perPixel;  // along the travel; a pixel's worth of it there
  };
  struct ShapeCase {
    std::int32_t kind;
    Place (*place)(double dx, double dy, double radius);  // in pixels, y down
  };
  const ShapeCase cases[] = {
      {IrisOpen,
       [](double dx, double dy, double radius) {
         return Place{std::hypot(dx, dy), radius, 1.0};
       }},
      {IrisClose,
       [](double dx, double dy, double radius) {
         return Place{radius - std::hypot(dx, dy), radius, 1.0};
       }},
      {ClockWipe,
       [](double dx, double dy, double) {
         const double turn = 2 * std::acos(-1.0);
         double angle = std::atan2(dx, -dy);  // clockwise from twelve
         if (angle < 0) angle += turn;
         // The centre has no angle: nothing is well placed there.
         return Place{angle, turn, dx == 0 && dy == 0 ? turn : 1.0 / std::hypot(dx, dy)};
       }},
  };
  constexpr std::uint8_t kFirst = 0x11, kSecond = 0xEE;
  for (const FrameFormat& format : {MakeFrameFormat(37, 23, 24), MakeFrameFormat(16, 9, 32)}) {
    const Frame from(format.frameBytes, kFirst), to(format.frameBytes, kSecond);
    const double radius = std::hypot(format.width, format.height) / 2;
    for (const ShapeCase& c : cases) {
      for (std::int32_t softness : {0, 300, kMaximumEdgeSoftness}) {
        for (const auto& [precision, denominator] : {std::pair{BlendPrecision::WholePercent, 100},
                                                     std::pair{BlendPrecision::Smooth, kSmoothWeightSteps}}) {
          std::vector<std::uint8_t> before(static_cast<std::size_t>(format.width) * format.height, kFirst);
          for (int n = 0; n <= denominator; ++n) {
            Frame out(format.frameBytes, 0xA5);
            // Away from the truncation edge of the percent (0.57 * 100 is 56.99...).
            const double t = static_cast<double>(n) / denominator;
            const double progress = n == denominator ? 1.0 : (n + 0.25) / denominator;
            GetParam().routineFor(c.kind, precision)(table_, {from.data(), to.data()},
                                                     ComposeStep(progress, softness), format, out.data(), 0,
                                                     format.height);
            const std::string where = std::string(TransitionKindName(c.kind)) + " softness " +
                                      std::to_string(softness) + " at " + std::to_string(n) + "/" +
                                      std::to_string(denominator) + " of " + std::to_string(format.width) +
                                      " x " + std::to_string(format.height);
            for (int y = 0; y < format.height; ++y) {
              for (int x = 0; x < format.width; ++x) {
                const std::uint8_t* pixel =
                    &out[static_cast<std::size_t>(format.height - 1 - y) * format.stride +
                         static_cast<std::size_t>(x) * format.BytesPerPixel()];
                const std::string at =
                    where + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                ASSERT_TRUE(std::all_of(pixel, pixel + format.BytesPerPixel(),
                                        [&](std::uint8_t b) { return b == pixel[0]; }))
                    << at << " is not one blend";
                ASSERT_TRUE(softness > 0 || pixel[0] == kFirst || pixel[0] == kSecond)
                    << at << " is neither image";
                std::uint8_t& previous = before[static_cast<std::size_t>(y) * format.width + x];
                ASSERT_GE(pixel[0], previous) << at << " went back";
                previous = pixel[0];
                if (n == 0 || n == denominator) {
                  ASSERT_EQ(pixel[0], n == denominator ? kSecond : kFirst) << at;
                }
                const Place place =
                    c.place(x + 0.5 - format.width / 2.0, y + 0.5 - format.height / 2.0, radius);
                const double band = place.travel * softness / kMaximumEdgeSoftness;
                const double front = t * (place.travel + band);
                if (place.distance < front - band - place.perPixel) {
                  ASSERT_EQ(pixel[0], kSecond) << at << " well behind the edge";
                }
                if (place.distance > front + place.perPixel) {
                  ASSERT_EQ(pixel[0], kFirst) << at << " well ahead of the edge";
                }
              }
            }
          }
        }
      }
    }
  }
}

// The clock's integer angles: exact on the axes and diagonals, within a millionth of
// a turn of the arctangent elsewhere, and never falling along a row (x up, y < 0), as the
// clock's fast path needs.
TEST(ClockAngle, IsExactOnTheAxesAndFollowsTheArctangent) {
  const std::int64_t quarter = kUnitsPerTurn / 4;
  struct Case {
    std::int64_t x, y, expected;
  };
  const Case exact[] = {{0, 0, 0},
                        {0, -5, 0},
                        {7, -7, quarter / 2},
                        {3, 0, quarter},
                        {9, 9, 3 * quarter / 2},
                        {0, 1, 2 * quarter},
                        {-4, 4, 5 * quarter / 2},
                        {-2, 0, 3 * quarter},
                        {-6, -6, 7 * quarter / 2}};
  for (const Case& c : exact) EXPECT_EQ(ClockAngle(c.x, c.y), c.expected) << c.x << ", " << c.y;
  for (const HandVector& hand :
       {ClockHand(0), ClockHand(quarter), ClockHand(2 * quarter), ClockHand(3 * quarter)})
    EXPECT_TRUE(hand.x == 0 || hand.y == 0) << hand.x << ", " << hand.y;

  std::mt19937 random(5);
  std::uniform_int_distribution<std::int64_t> coordinate(-32767, 32767);
  for (int i = 0; i < 100000; ++i) {
    const std::int64_t x = coordinate(random), y = coordinate(random);
    double turns = std::atan2(static_cast<double>(x), static_cast<double>(-y)) / (2 * std::acos(-1.0));
    if (turns < 0) turns += 1;
    const double angle = static_cast<double>(ClockAngle(x, y)) / static_cast<double>(kUnitsPerTurn);
    const double off = std::min(std::abs(angle - turns), 1 - std::abs(angle - turns));
    ASSERT_LT(off, 1e-6) << x << ", " << y;
    // The hand at that angle points the same way.
    const HandVector hand = ClockHand(ClockAngle(x, y));
    const double handTurns =
        std::atan2(static_cast<double>(hand.x), static_cast<double>(-hand.y)) / (2 * std::acos(-1.0));
    ASSERT_LT(std::min(std::abs(handTurns + (handTurns < 0) - angle),
                       1 - std::abs(handTurns + (handTurns < 0) - angle)),
              1e-6)
        << x << ", " << y;
  }
  for (std::int64_t y : {-1, -100, -32767}) {
    for (std::int64_t x = -32766; x <= 32767; ++x) {
      ASSERT_LE(ClockAngle(x - 1, y) - (x - 1 < 0 ? kUnitsPerTurn : 0),
                ClockAngle(x, y) - (x < 0 ? kUnitsPerTurn : 0))
          << x << ", " << y;
    }
  }
}

TEST(ComposeFrame, RunsTheRoutineOfTheKindOrNone) {
  struct Expected {
    std::int32_t kind;
    const KindRoutines* routines;
    const char* name;
    const char* toolName;
  };
  const Expected kinds[] = {
      {FadeThroughBlack, &kFadeThroughBlackRoutines, "FadeThroughBlack", "fade-through-black"},
      {CrossDissolve, &kCrossDissolveRoutines, "CrossDissolve", "dissolve"},
      {Cut, &kCutRoutines, "Cut", "cut"},
      {Black, &kBlackRoutines, "Black", "black"},
  };
  for (const Expected& expected : kinds) {
    const std::int32_t kind = expected.kind;
    EXPECT_EQ(ComposeRoutineFor(kind), expected.routines->wholePercent) << kind;
    EXPECT_EQ(ComposeRoutineFor(kind, BlendPrecision::Smooth), expected.routines->smooth) << kind;
    EXPECT_EQ(reference::ComposeRoutineFor(kind), expected.routines->referenceWholePercent) << kind;
    EXPECT_EQ(reference::ComposeRoutineFor(kind, BlendPrecision::Smooth), expected.routines->referenceSmooth)
        << kind;
    EXPECT_STREQ(TransitionKindName(kind), expected.name);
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
  ComposeFrame(CrossDissolve, table, {from.data(), to.data()}, ProgressOf(30), kFrame, out.data(), 0,
               kFrame.height);
  EXPECT_EQ(out, Filled(130));
  ComposeFrame(-1, table, {from.data(), to.data()}, ProgressOf(30), kFrame, out.data(), 0, kFrame.height);
  EXPECT_EQ(out, Filled(130));
}

}  // namespace
}  // namespace molvane
