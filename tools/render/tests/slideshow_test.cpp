// A slideshow's plan: which runs of the filter, how many frames each gives, where they land.
#include <gtest/gtest.h>

#include <climits>

#include "show_plan.h"

namespace molvane::render {
namespace {

constexpr long long kInterval = 400000;  // 40 ms
constexpr long kDissolve = 1, kFade = 0, kCut = 2;

TEST(SlideshowPlan, HoldsAndTransitionsInTurnOnOneTimeline) {
  ShowPlan plan;
  // Four pictures, 2 s holds, 1 s transitions, kinds in turn.
  ASSERT_TRUE(PlanShow(4, 20000000, 10000000, kInterval, {kDissolve, kFade}, &plan));
  const struct {
    int from, to;
    long kind;
    int frames;
  } expected[] = {{0, 0, kHoldKind, 50}, {0, 1, kDissolve, 25}, {1, 1, kHoldKind, 50}, {1, 2, kFade, 25},
                  {2, 2, kHoldKind, 50}, {2, 3, kDissolve, 25}, {3, 3, kHoldKind, 50}};
  ASSERT_EQ(plan.segments.size(), std::size(expected));
  int next = 0;
  for (std::size_t index = 0; index < plan.segments.size(); ++index) {
    const ShowSegment& segment = plan.segments[index];
    SCOPED_TRACE(index);
    EXPECT_EQ(segment.fromPicture, expected[index].from);
    EXPECT_EQ(segment.toPicture, expected[index].to);
    EXPECT_EQ(segment.kind, expected[index].kind);
    EXPECT_EQ(segment.frames, expected[index].frames);
    EXPECT_EQ(segment.duration, segment.IsHold() ? 20000000 : 10000000);
    EXPECT_EQ(segment.firstFrame, next) << "no gap and no overlap";
    next += segment.frames;
  }
  EXPECT_EQ(plan.totalFrames, next);
  EXPECT_EQ(plan.interval, kInterval);
}

TEST(SlideshowPlan, FrameCountIsTheFormula) {
  // frames = N * floor(H / I) + (N - 1) * floor(D / I)
  const struct {
    int pictures;
    long long hold, duration, interval;
    int frames, segments;
  } cases[] = {
      {4, 20000000, 10000000, kInterval, 4 * 50 + 3 * 25, 7},
      {3, 21000000, 10300000, kInterval, 3 * 52 + 2 * 25, 5},  // parts of an interval left out
      {3, 0, 10000000, kInterval, 2 * 25, 2},                  // no holds: transitions back to back
      {3, 20000000, 0, kInterval, 3 * 50, 3},                  // no transition: cuts between holds
      {3, 20000000, 399999, kInterval, 3 * 50, 3},             // shorter than a frame: no frames
      {1, 20000000, 10000000, kInterval, 50, 1},               // one picture: a hold alone
      {2, 10000, 10000, 10000, 2 + 1, 3},                      // 1 ms holds at 1 ms
      {3, 0, 0, kInterval, 0, 0},
  };
  for (const auto& entry : cases) {
    ShowPlan plan;
    SCOPED_TRACE(entry.frames);
    ASSERT_TRUE(PlanShow(entry.pictures, entry.hold, entry.duration, entry.interval, {kDissolve}, &plan));
    EXPECT_EQ(plan.totalFrames, entry.frames);
    EXPECT_EQ(static_cast<int>(plan.segments.size()), entry.segments);
  }
}

TEST(SlideshowPlan, RefusesWhatCannotBeShown) {
  ShowPlan plan;
  EXPECT_FALSE(PlanShow(0, 20000000, 10000000, kInterval, {kDissolve}, &plan));
  EXPECT_FALSE(PlanShow(3, 20000000, 10000000, kInterval, {}, &plan));
  EXPECT_FALSE(PlanShow(3, 20000000, 10000000, 0, {kDissolve}, &plan));
  EXPECT_FALSE(PlanShow(3, -1, 10000000, kInterval, {kDissolve}, &plan));
  EXPECT_FALSE(PlanShow(3, 20000000, -1, kInterval, {kDissolve}, &plan));
  EXPECT_FALSE(PlanShow(1000, LLONG_MAX / 2, 0, 10000, {kDissolve}, &plan)) << "past the largest frame count";
  EXPECT_EQ(plan.totalFrames, 0);
}

// A list file's own timings: each picture's hold and the transition into the next, the
// rest from the options; the frame count is the sum over the pictures.
TEST(SlideshowPlan, PicturesOwnTimingsAddUpPictureByPicture) {
  const struct {
    const char* what;
    std::vector<PictureTiming> timings;  // the options: 2 s holds, 1 s dissolves
    std::vector<int> frames;             // of each segment, in order
    std::vector<long> kinds;             // of each transition, in order
  } cases[] = {
      {"none given: the options' formula", {}, {50, 25, 50, 25, 50}, {kDissolve, kDissolve}},
      {"a hold of its own",
       {{}, {3.0, std::nullopt, std::nullopt}, {}},
       {50, 25, 75, 25, 50},
       {kDissolve, kDissolve}},
      {"a transition of its own into the next",
       {{std::nullopt, kFade, 0.5}, {}, {}},
       {50, 12, 50, 25, 50},
       {kFade, kDissolve}},
      {"the last picture's transition leads nowhere",
       {{}, {}, {1.0, kFade, 4.0}},
       {50, 25, 50, 25, 25},
       {kDissolve, kDissolve}},
      {"a hold of 0 and a cut of 0: the picture passes in its transitions",
       {{}, {0.0, std::nullopt, 0.0}, {}},
       {50, 25, 50},
       {kDissolve}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.what);
    ShowPlan plan;
    ASSERT_TRUE(PlanShow(ShowParts(3, entry.timings, 2.0, 1.0, {kDissolve}), kInterval, &plan));
    std::vector<int> frames;
    std::vector<long> kinds;
    int next = 0, sum = 0;
    for (const ShowSegment& segment : plan.segments) {
      frames.push_back(segment.frames);
      if (!segment.IsHold()) kinds.push_back(segment.kind);
      EXPECT_EQ(segment.firstFrame, next) << "no gap and no overlap";
      EXPECT_EQ(segment.duration, SecondsToUnits(segment.seconds)) << "the seconds the filter is given";
      next += segment.frames;
    }
    for (int count : entry.frames) sum += count;
    EXPECT_EQ(frames, entry.frames);
    EXPECT_EQ(kinds, entry.kinds);
    EXPECT_EQ(plan.totalFrames, sum);
  }
  // The options' kinds in turn for the transitions a list leaves them to.
  ShowPlan plan;
  ASSERT_TRUE(
      PlanShow(ShowParts(4, {{}, {std::nullopt, kCut, std::nullopt}, {}, {}}, 0.0, 1.0, {kDissolve, kFade}),
               kInterval, &plan));
  std::vector<long> kinds;
  for (const ShowSegment& segment : plan.segments) kinds.push_back(segment.kind);
  EXPECT_EQ(kinds, (std::vector<long>{kDissolve, kCut, kDissolve}));
  EXPECT_FALSE(PlanShow(ShowParts(2, {{-1.0, std::nullopt, std::nullopt}, {}}, 2.0, 1.0, {kDissolve}),
                        kInterval, &plan))
      << "a negative hold";
  EXPECT_FALSE(PlanShow(std::vector<PicturePart>{}, kInterval, &plan)) << "no pictures";
}

TEST(SlideshowPlan, SecondsBecomeUnitsAsTheFilterTruncates) {
  EXPECT_EQ(SecondsToUnits(2.0), 20000000);
  EXPECT_EQ(SecondsToUnits(0.12), 1200000);
  EXPECT_EQ(SecondsToUnits(1e-8), 0);
  EXPECT_EQ(SecondsToUnits(-0.5), -5000000);
  EXPECT_EQ(SecondsToUnits(1e300), LLONG_MAX);
}

}  // namespace
}  // namespace molvane::render
