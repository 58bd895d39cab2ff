// The filter's timing as the tool works it out beforehand: frame counts and intervals.
#include "frame_timing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace molvane::render {
namespace {

TEST(FrameTiming, ExpectedFrameCountFollowsTheFiltersTiming) {
  const struct {
    double duration, interval;
    int frames;
  } cases[] = {
      {1.0, 0.04, 26},                      // media starts 0 to 1.00 s
      {0.01, 0.04, 1},                      // the filter's own defaults
      {0.0, 0.04, 1},                       // a sample at media start 0 is still delivered
      {1.0, 0.01, 101}, {1.0, 0.0405, 26},  // the interval is whole milliseconds
      {3.0, 1.001, 3},                      // 1.001 s is 1001 ms, though 1.001 * 1000 falls short
      {-1.0, 0.04, 0},  {1.0, 0.0, 0},     {1.0, 10.5, 0},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ExpectedFrameCount(entry.duration, entry.interval), entry.frames)
        << entry.duration << " s at " << entry.interval << " s";
  }
}

TEST(FrameTiming, ExpectedFrameCountOfAPartCountsItsEnds) {
  const struct {
    double start, stop;
    int frames;
  } cases[] = {
      {0.4, 0.6, 6},  // 0.6 - 0.4 is 0.19999... s, one frame short if subtracted as seconds
      {0.0, 1.0, 26}, {0.5, 0.5, 1}, {0.7, 0.9, 6}, {0.41, 0.6, 5},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ExpectedFrameCount(entry.start, entry.stop, 0.04), entry.frames)
        << entry.start << " to " << entry.stop;
  }
}

TEST(FrameTiming, SpacingGivesTheIntervalTheFilterIsAskedFor) {
  const struct {
    double interval, rate;
    long long units;  // 100 ns
    int frames;       // of one second
  } cases[] = {
      {0.04, 0, 400000, 26},     {1.001, 0, 10010000, 1},
      {0.0405, 0, 400000, 26},   {0.04, 30, 333333, 31},
      {0.04, 29.97, 333667, 30}, {0.0, 0, 0, 0},
      {1e300, 0, 0, 0},          {NAN, 0, 0, 0},                 // refused: no interval, no frames
      {0.04, -5, 0, 0},          {0.04, 0.001, 10000000000, 0},  // rates the filter refuses
  };
  for (const auto& entry : cases) {
    const FrameSpacing spacing = {entry.interval, entry.rate};
    EXPECT_EQ(spacing.Units(), entry.units) << entry.interval << " s, " << entry.rate << " a second";
    EXPECT_EQ(ExpectedFrameCount(0.0, 1.0, spacing), entry.frames) << entry.interval << " s, " << entry.rate;
  }
}

}  // namespace
}  // namespace molvane::render
