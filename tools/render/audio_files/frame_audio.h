// The music track of one video: the decoded track cut at the video's end with its fade-out,
// silence after a track that ends first, handed out as the samples of each frame in turn.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "audio_decoder.h"
#include "track_shape.h"

namespace molvane::render {

class FrameAudio {
 public:
  // The track under `frames` frames `interval` 100 ns units apart, fading out over its
  // last fadeSeconds (0: none). The decoder is read from where it stands, which is its start.
  FrameAudio(std::shared_ptr<AudioDecoder> decoder, int frames, long long interval, double fadeSeconds);

  std::uint32_t Rate() const { return decoder_->Rate(); }
  std::uint16_t Channels() const { return decoder_->Channels(); }
  std::size_t BlockBytes() const { return std::size_t(Channels()) * sizeof(std::int16_t); }
  const TrackShape& Shape() const { return shape_; }
  // The most bytes one frame's samples take.
  long LargestFrameBytes() const;

  // The samples of frame `index`, the frames taken in order from 0, into *samples (as
  // bytes: *size of them). Fails when the decoder fails, or a frame comes out of order.
  HRESULT Frame(int index, const std::uint8_t** samples, std::size_t* size);

 private:
  std::shared_ptr<AudioDecoder> decoder_;
  const long long interval_;
  const TrackShape shape_;
  int next_ = 0;
  std::vector<std::int16_t> samples_;  // the frame's, reserved once
};

}  // namespace molvane::render
