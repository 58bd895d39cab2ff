// A slideshow's plan: which runs of the filter, how many frames each gives, where they land.
#include <gtest/gtest.h>

#include <climits>

#include "show_plan.h"

namespace molvane::render {
namespace {

constexpr long long kInterval = 400000;  // 40 ms
constexpr long kDissolve = 1, kFade = 0;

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

TEST(SlideshowPlan, SecondsBecomeUnitsAsTheFilterTruncates) {
  EXPECT_EQ(SecondsToUnits(2.0), 20000000);
  EXPECT_EQ(SecondsToUnits(0.12), 1200000);
  EXPECT_EQ(SecondsToUnits(1e-8), 0);
  EXPECT_EQ(SecondsToUnits(-0.5), -5000000);
  EXPECT_EQ(SecondsToUnits(1e300), LLONG_MAX);
}

}  // namespace
}  // namespace molvane::render
