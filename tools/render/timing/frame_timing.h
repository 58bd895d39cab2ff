// The filter's time as the tool works it out before asking: seconds in 100 ns units,
// the whole milliseconds an --interval becomes, the interval --fps asks for, and how many
// frames a run delivers. Plain arithmetic: no Windows header.
#pragma once

namespace molvane::render {

// Media times are 100 ns units, as the filter's.
constexpr long long kUnitsPerSecond = 10000000;
constexpr double kDefaultIntervalSeconds = 0.04;

// Seconds in 100 ns units, truncated toward zero as the filter truncates; seconds past
// what 64 bits of units hold, or not a number, give the largest or the smallest value.
long long SecondsToUnits(double seconds);

// The interval to hand the filter for --interval SECONDS: its whole milliseconds (1.001 is
// 1001 ms, though 1.001 * 1000 falls just short) and half a millisecond more, so that the
// filter's truncation to whole milliseconds lands on them.
double FilterIntervalSeconds(double seconds);
// The frame interval --fps asks for, in 100 ns units: 1e7 / rate rounded to nearest
// (30 gives 333333, 29.97 gives 333667); 0 for a rate that is not a positive number.
long long FrameIntervalForRate(double framesPerSecond);

// The time between frames as the command line sets it: --interval's seconds, or --fps's
// rate in their place.
struct FrameSpacing {
  double intervalSeconds = kDefaultIntervalSeconds;
  double framesPerSecond = 0;  // --fps; 0 when not given
  bool ByRate() const { return framesPerSecond != 0; }
  // The interval the filter is asked for, in 100 ns units: --fps's rate, or --interval's
  // whole milliseconds (0 for seconds far outside the filter's range).
  long long Units() const;
};

// How many frames the filter delivers for these settings: one a frame interval (whole
// milliseconds) while the frame's media start is at most the duration (100 ns units).
// Zero when the filter would refuse the values.
int ExpectedFrameCount(double durationSeconds, double intervalSeconds);
// The same for the part from startSeconds to stopSeconds, each truncated to 100 ns as the
// seek to them is (0.6 - 0.4 falls short of 0.2 s; 6000000 - 4000000 units does not).
int ExpectedFrameCount(double startSeconds, double stopSeconds, double intervalSeconds);
// The same count of a part for an interval in 100 ns units (--fps).
int ExpectedFrameCountForInterval(double startSeconds, double stopSeconds, long long interval);
// The same count of a part for the spacing the command line gives.
int ExpectedFrameCount(double startSeconds, double stopSeconds, const FrameSpacing& spacing);

}  // namespace molvane::render
