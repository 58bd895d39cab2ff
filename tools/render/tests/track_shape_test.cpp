// A music track's arithmetic: each frame's first sample, the fade's envelope, the WAV
// header, and --fit-audio's holds.
#include "track_shape.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "show_plan.h"
#include "wave_header.h"

namespace molvane::render {
namespace {

TEST(TrackShape, FramesStartAtTheFloorOfTheirTimeInSamples) {
  const struct {
    long long frame, interval, rate, sample;
  } cases[] = {
      {1, 400000, 44100, 1764},                          // 0.04 s
      {1, 333667, 48000, 1601},                          // 29.97 frames a second: 1601.6
      {3, 333667, 44100, 4414},                          // 4414.4
      {7, 10000, 22050, 154},                            // 154.35
      {INT_MAX, 100000000, 192000, 4123168602240000LL},  // a show of every frame at 10 s: no overflow
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(FrameSampleBoundary(entry.frame, entry.interval, entry.rate), entry.sample) << entry.frame;
  }
  // The frames' shares add up to the whole, whatever the rounding.
  long long sum = 0;
  for (int frame = 0; frame < 1000; ++frame)
    sum += FrameSampleBoundary(frame + 1, 333667, 44100) - FrameSampleBoundary(frame, 333667, 44100);
  EXPECT_EQ(sum, FrameSampleBoundary(1000, 333667, 44100));
}

TEST(TrackShape, TheFadeFallsLinearlyToTheEndAndSilenceFollows) {
  // 10 frames of 0.1 s at 100 Hz: 100 samples, the last 20 fading.
  const TrackShape shape = ShapeTrack(10, 1000000, 100, 0.2);
  ASSERT_EQ(shape.samples, 100);
  ASSERT_EQ(shape.fadeSamples, 20);
  std::vector<std::int16_t> samples(2 * 105, 1000);  // two channels, past the end too
  samples[2 * 90 + 1] = -1000;
  samples[2 * 85] = -3;
  ApplyFade(shape, 0, 2, 105, samples.data());
  const struct {
    std::size_t at;
    int value;
  } cases[] = {
      {2 * 79, 1000},      // before the fade
      {2 * 80, 1000},      // its first frame at full gain: 20 / 20
      {2 * 81, 950},       // 19 / 20
      {2 * 90, 500},       // half way
      {2 * 90 + 1, -500},  // negative samples alike
      {2 * 85, -2},        // -3 * 15 / 20 = -2.25, to nearest
      {2 * 99, 50},        // the last: 1 / 20
      {2 * 100, 0},        // silence from the end on
      {2 * 104 + 1, 0},
  };
  for (const auto& entry : cases) EXPECT_EQ(samples[entry.at], entry.value) << entry.at;
  // A fade longer than the show is the whole show; none is none.
  EXPECT_EQ(ShapeTrack(10, 1000000, 100, 5).fadeSamples, 100);
  EXPECT_EQ(ShapeTrack(10, 1000000, 100, 0).fadeSamples, 0);
  std::vector<std::int16_t> untouched(10, 7);
  ApplyFade(ShapeTrack(10, 1000000, 100, 0), 90, 1, 10, untouched.data());
  EXPECT_EQ(untouched, std::vector<std::int16_t>(10, 7));
}

TEST(TrackShape, WaveHeaderStatesFormatAndSizes) {
  const auto header = WaveHeader(44100, 2, 1000);
  // clang-format off
  const std::uint8_t expected[kWaveHeaderBytes] = {
      'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0,      // 36 + 1000
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0, 1, 0, 2, 0,                   // PCM, two channels
      0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,        // 44100 Hz, 176400 bytes a second
      4, 0, 16, 0, 'd', 'a', 't', 'a',           // four bytes a sample frame, 16 bits
      0xE8, 0x03, 0, 0};                         // 1000
  // clang-format on
  EXPECT_TRUE(std::equal(header.begin(), header.end(), expected));
}

TEST(TrackShape, FitHoldsMovesEveryHoldAlike) {
  const auto parts = [](std::vector<double> holds, double duration) {
    std::vector<PicturePart> made;
    for (double hold : holds) made.push_back({hold, 1, duration});
    return made;
  };
  const long long interval = 400000;
  const struct {
    std::vector<double> holds;
    double duration;
    long long frames;
    std::vector<int> heldFrames;  // empty: refused
  } cases[] = {
      {{0.4, 0.4, 0.4}, 0.2, 75, {22, 22, 21}},  // 30 + 10 -> 75: 35 more, 11 each and two left over
      {{2, 2, 2}, 0.2, 25, {5, 5, 5}},           // 150 + 10 -> 25: 45 fewer each
      {{1, 0.2, 0}, 0.4, 56, {27, 7, 2}},        // a list's own holds, each 2 more
      {{0.4, 0.4}, 0.4, 11, {}},                 // the transition alone is 10 frames: holds of 0 and 1
      {{0.4}, 0.4, 0, {}},                       // a show of one picture cannot be empty
  };
  for (const auto& entry : cases) {
    std::vector<PicturePart> fitted = parts(entry.holds, entry.duration);
    const bool fits = FitHolds(&fitted, interval, entry.frames);
    EXPECT_EQ(fits, !entry.heldFrames.empty()) << entry.frames;
    if (!fits) {
      EXPECT_EQ(fitted[0].holdSeconds, entry.holds[0]) << "left as they were";
      continue;
    }
    ShowPlan plan;
    ASSERT_TRUE(PlanShow(fitted, interval, &plan));
    EXPECT_EQ(plan.totalFrames, entry.frames);
    std::vector<int> held;
    for (const ShowSegment& segment : plan.segments)
      if (segment.IsHold()) held.push_back(segment.frames);
    EXPECT_EQ(held, entry.heldFrames) << entry.frames;
  }
}

}  // namespace
}  // namespace molvane::render
