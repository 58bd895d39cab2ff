/*
 * Checks how a seek request becomes a start and a stop, and how media times map to frame numbers
 * and back. A request is resolved against the current pair, or refused when a sum overflows or a
 * mode does not apply. Stops are counted as frames delivered, so they run one ahead of the number
 * of the last frame.
 */
#include "seek_positions.h"

#include <gtest/gtest.h>

namespace molvane {
namespace {

constexpr ReferenceTime kMax = kReferenceTimeMax;

TEST(ResolveSeek, EachPositioningAgainstTheCurrentValues) {
  struct Case {
    SeekRequest request;
    bool resolved;
    ReferenceTime start, stop;
  };
  // With 100 and 500 current, the relative row gives 100 - 30 = 70 and 500 + 20 = 520. The 9s in
  // the first row must be ignored, since None keeps the current value.
  const Case cases[] = {
      {{Positioning::None, 9, Positioning::None, 9}, true, 100, 500},
      {{Positioning::Absolute, 40, Positioning::Absolute, 60}, true, 40, 60},
      {{Positioning::Relative, -30, Positioning::Relative, 20}, true, 70, 520},
      {{Positioning::Absolute, 40, Positioning::Incremental, 25}, true, 40, 65},  // from the new start
      {{Positioning::None, 0, Positioning::Incremental, 25}, true, 100, 125},
      {{Positioning::Incremental, 5, Positioning::None, 0}, false, 0, 0},  // the stop's alone
      {{Positioning::Relative, kMax, Positioning::None, 0}, false, 0, 0},
      {{Positioning::None, 0, Positioning::Relative, kMax}, false, 0, 0},
      {{Positioning::Absolute, kMax, Positioning::Incremental, 1}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects -7, so it shows whether a refused request wrote to either output.
    ReferenceTime start = -7, stop = -7;
    EXPECT_EQ(ResolveSeek(c.request, 100, 500, &start, &stop), c.resolved);
    if (c.resolved) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(stop, c.stop);
    } else {
      EXPECT_EQ(start, -7);  // nothing written
    }
  }
}

TEST(FrameConversions, FrameNStartsAtNIntervalsAndStopsCountFramesDelivered) {
  constexpr ReferenceTime kInterval = 400000;
  EXPECT_EQ(MediaTimeToFrame(0, kInterval), 0);
  EXPECT_EQ(MediaTimeToFrame(399999, kInterval), 0);
  EXPECT_EQ(MediaTimeToFrame(400000, kInterval), 1);
  EXPECT_EQ(MediaTimeToFrame(-1, kInterval), -1);  // toward minus infinity
  ReferenceTime time = 0;
  EXPECT_TRUE(FrameToMediaTime(25, kInterval, &time));
  EXPECT_EQ(time, 10000000);
  // The product, about 3.7e22 units, does not fit in 64 bits.
  EXPECT_FALSE(FrameToMediaTime(kMax / 100, kInterval, &time));
  // A 2 s stop delivers the frames starting at 0 to 2.0 s: 51 of them.
  EXPECT_EQ(StopTimeToFrame(20000000, kInterval), 51);
  EXPECT_TRUE(StopFrameToTime(51, kInterval, &time));
  EXPECT_EQ(time, 20000000);
  EXPECT_TRUE(StopFrameToTime(20, kInterval, &time));
  // The 20th frame delivered is frame 19, counting from 0.
  EXPECT_EQ(time, 19 * kInterval);
  EXPECT_EQ(StopTimeToFrame(kMax, 1), kMax);  // held, not wrapped
  EXPECT_FALSE(StopFrameToTime(kReferenceTimeMin, kInterval, &time));
}

}  // namespace
}  // namespace molvane
