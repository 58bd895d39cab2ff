// The progress bar's line: what is counted, the time elapsed and the time left at the pace so far.
#include "progress.h"

#include <gtest/gtest.h>

namespace molvane::render {
namespace {

TEST(ProgressLine, CountsElapsedAndTimeLeft) {
  const std::string empty(40, '.'), quarter = std::string(10, '#') + std::string(30, '.');
  const std::string full(40, '#');
  const struct {
    int done, total;
    const char* unit;
    double elapsed;
    std::string line;
  } cases[] = {
      // Nothing done yet: no pace, so no estimate.
      {0, 200, kCheckingUnit, 0.3, "[" + empty + "] 0/200 pictures checked, 0:00 elapsed"},
      {50, 200, kFramesUnit, 10.0, "[" + quarter + "] 50/200 frames, 0:10 elapsed, about 0:30 left"},
      {1, 1000, kFramesUnit, 4.0, "[" + empty + "] 1/1000 frames, 0:04 elapsed, about 1:06:36 left"},
      // All done: the time it took, nothing left.
      {200, 200, kFramesUnit, 75.4, "[" + full + "] 200/200 frames, 1:15 elapsed"},
      {0, 0, kFramesUnit, 0.0, "[" + empty + "] 0/0 frames, 0:00 elapsed"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ProgressLine(entry.done, entry.total, entry.unit, entry.elapsed), entry.line);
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
