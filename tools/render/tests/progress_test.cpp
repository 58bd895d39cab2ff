// The progress bar's line: what is counted, the time elapsed and the time left at the pace so far.
#include "progress.h"

#include <gtest/gtest.h>

namespace molvane::render {
namespace {

TEST(ProgressLine, CountsElapsedAndTimeLeft) {
  const std::string empty(20, '.'), quarter = std::string(5, '#') + std::string(15, '.');
  const std::string full(20, '#'), half = std::string(10, '#') + std::string(10, '.');
  const struct {
    int done, total;
    const char* unit;
    double elapsed;
    std::string line;
  } cases[] = {
      // Nothing done yet: no pace, so no estimate.
      {0, 200, kCheckingUnit, 0.3, "[" + empty + "] 0/200 pictures checked, 0:00 elapsed"},
      {50, 200, kFramesUnit, 10.0, "[" + quarter + "] 50/200 frames, 0:10 elapsed, 0:30 left"},
      {1, 1000, kFramesUnit, 4.0, "[" + empty + "] 1/1000 frames, 0:04 elapsed, 1:06:36 left"},
      // All done: the time it took, nothing left.
      {200, 200, kFramesUnit, 75.4, "[" + full + "] 200/200 frames, 1:15 elapsed"},
      // Long runs still fit in 80 columns.
      {1000, 2000, kCheckingUnit, 3599,
       "[" + half + "] 1000/2000 pictures checked, 59:59 elapsed, 59:59 left"},
      {75000, 150000, kFramesUnit, 18000,
       "[" + half + "] 75000/150000 frames, 5:00:00 elapsed, 5:00:00 left"},
      {0, 0, kFramesUnit, 0.0, "[" + empty + "] 0/0 frames, 0:00 elapsed"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ProgressLine(entry.done, entry.total, entry.unit, entry.elapsed), entry.line);
    EXPECT_LT(entry.line.size(), 80u) << entry.line;
  }
}

TEST(ProgressLine, ClockTimesRoundToTheSecond) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"}, {-3, "0:00"}, {59.6, "1:00"}, {754, "12:34"}, {3723, "1:02:03"}};
  for (const auto& entry : cases) EXPECT_EQ(ClockTime(entry.seconds), entry.text) << entry.seconds;
}

}  // namespace
}  // namespace molvane::render
