#include "frame_timing.h"

#include <climits>
#include <cmath>

namespace molvane::render {
namespace {

constexpr double kLargestSeconds = 9.2e11;         // seconds that still fit in 64 bits of 100 ns
constexpr long long kSmallestInterval = 10000;     // 1 ms, the filter's shortest
constexpr long long kLargestInterval = 100000000;  // 10 s, its longest

bool Representable(double seconds) { return seconds >= 0 && seconds < kLargestSeconds; }

// Frames of media starts from 0 to durationUnits, one an interval in 100 ns units; 0 for
// values the filter refuses.
int FramesWithinUnits(long long durationUnits, long long interval) {
  if (durationUnits < 0 || interval < kSmallestInterval || interval > kLargestInterval) return 0;
  const long long frames = durationUnits / interval + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

}  // namespace

long long SecondsToUnits(double seconds) {
  constexpr double kLargest = 9.2e18;  // units that still fit in 64 bits
  const double units = seconds * double(kUnitsPerSecond);
  if (!(units > -kLargest && units < kLargest)) return units > 0 ? LLONG_MAX : LLONG_MIN;
  return static_cast<long long>(units);
}

double FilterIntervalSeconds(double seconds) {
  return std::isfinite(seconds) ? (std::floor(seconds * 1000.0 + 1e-6) + 0.5) / 1000.0 : seconds;
}

long long FrameIntervalForRate(double framesPerSecond) {
  if (!(framesPerSecond > 0) || !(framesPerSecond < 1e12)) return 0;
  return static_cast<long long>(std::llround(10000000.0 / framesPerSecond));
}

long long FrameSpacing::Units() const {
  if (ByRate()) return FrameIntervalForRate(framesPerSecond);
  if (!(std::fabs(intervalSeconds) < 11)) return 0;  // refused by the filter, and past a cast
  return static_cast<long long>(FilterIntervalSeconds(intervalSeconds) * 1000.0) * 10000;
}

int ExpectedFrameCountForInterval(double startSeconds, double stopSeconds, long long interval) {
  if (!Representable(startSeconds) || !Representable(stopSeconds)) return 0;
  return FramesWithinUnits(SecondsToUnits(stopSeconds) - SecondsToUnits(startSeconds), interval);
}

int ExpectedFrameCount(double startSeconds, double stopSeconds, const FrameSpacing& spacing) {
  return ExpectedFrameCountForInterval(startSeconds, stopSeconds, spacing.Units());
}

int ExpectedFrameCount(double startSeconds, double stopSeconds, double intervalSeconds) {
  return ExpectedFrameCount(startSeconds, stopSeconds, FrameSpacing{intervalSeconds, 0});
}

int ExpectedFrameCount(double durationSeconds, double intervalSeconds) {
  return ExpectedFrameCount(0.0, durationSeconds, intervalSeconds);
}

}  // namespace molvane::render
