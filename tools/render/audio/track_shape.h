// A music track laid under a video: the samples that go with each frame, the track cut
// at the video's end with a linear fade-out before it, and silence after a track that
// ends first. Samples are 16-bit PCM, interleaved; a "sample frame" is one sample of
// every channel. Plain arithmetic: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane::render {

constexpr double kDefaultAudioFadeSeconds = 2.0;

// The first sample frame of video frame `frame`, at `rate` sample frames a second with
// frames `interval` 100 ns units apart: floor(frame * interval * rate / 10^7).
long long FrameSampleBoundary(long long frame, long long interval, long long rate);

// The track's shape for a video of `frames` frames: how many sample frames it holds, and
// over how many at its end it fades out (the fade's seconds rounded, at most the whole).
struct TrackShape {
  long long samples = 0;
  long long fadeSamples = 0;
};
TrackShape ShapeTrack(int frames, long long interval, long long rate, double fadeSeconds);

// The gain of sample frame `position`: 1 before the fade, (samples - position) / fadeSamples
// within it (1 at its first frame, falling towards 0), 0 from the end on.
// Applies it to `count` sample frames of `channels` channels that start at `position`,
// each product rounded to nearest (halves away from zero).
void ApplyFade(const TrackShape& shape, long long position, int channels, std::size_t count,
               std::int16_t* samples);

}  // namespace molvane::render
