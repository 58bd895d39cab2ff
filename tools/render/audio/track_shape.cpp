/*
 * Places a sound track under video frames: FrameSampleBoundary maps a frame to its first sample
 * frame, ShapeTrack uses it to size the track and its fade, and ApplyFade scales samples by that
 * shape.
 */
#include "track_shape.h"

#include <cmath>

#include "frame_timing.h"

namespace molvane::render {

long long FrameSampleBoundary(long long frame, long long interval, long long rate) {
  // frame * interval fits in 64 bits for every show; times the rate it might not.
  const long long units = frame * interval;
  // Whole seconds and the remainder are scaled apart to keep the products small. Frame 30 at
  // 400000 units and 44100 Hz is 12000000 units: 44100 + 8820 = 52920.
  return units / kUnitsPerSecond * rate + units % kUnitsPerSecond * rate / kUnitsPerSecond;
}

TrackShape ShapeTrack(int frames, long long interval, long long rate, double fadeSeconds) {
  TrackShape shape;
  shape.samples = FrameSampleBoundary(frames, interval, rate);
  const double fade = fadeSeconds > 0 ? std::round(fadeSeconds * double(rate)) : 0.0;
  // Compared as doubles first, so a huge fade is capped before it could overflow the cast.
  shape.fadeSamples = fade >= double(shape.samples) ? shape.samples : static_cast<long long>(fade);
  return shape;
}

void ApplyFade(const TrackShape& shape, long long position, int channels, std::size_t count,
               std::int16_t* samples) {
  const long long fadeStart = shape.samples - shape.fadeSamples;
  for (std::size_t index = 0; index < count; ++index, ++position) {
    if (position < fadeStart) continue;
    std::int16_t* frame = samples + index * static_cast<std::size_t>(channels);
    const long long left = position < shape.samples ? shape.samples - position : 0;
    for (int channel = 0; channel < channels; ++channel) {
      const long long product = frame[channel] * left;
      const long long half = shape.fadeSamples / 2;
      // Adding half the divisor rounds the truncating division, mirrored for negatives: -3 * 1
      // over a fade of 2 gives -(3 + 1) / 2 = -2.
      frame[channel] = static_cast<std::int16_t>(product >= 0 ? (product + half) / shape.fadeSamples
                                                              : -((-product + half) / shape.fadeSamples));
    }
  }
}

}  // namespace molvane::render
