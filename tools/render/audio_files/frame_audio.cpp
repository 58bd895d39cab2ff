#include "frame_audio.h"

#include <algorithm>

namespace molvane::render {

FrameAudio::FrameAudio(std::shared_ptr<AudioDecoder> decoder, int frames, long long interval,
                       double fadeSeconds)
    : decoder_(std::move(decoder)),
      interval_(interval),
      shape_(ShapeTrack(frames, interval, decoder_->Rate(), fadeSeconds)) {
  samples_.reserve(static_cast<std::size_t>(LargestFrameBytes()) / sizeof(std::int16_t));
}

long FrameAudio::LargestFrameBytes() const {
  // A frame's samples are the floor of its end less the floor of its start: at most one more
  // than the interval's share.
  const long long most = FrameSampleBoundary(1, interval_, Rate()) + 1;
  return static_cast<long>(most * static_cast<long long>(BlockBytes()));
}

HRESULT FrameAudio::Frame(int index, const std::uint8_t** samples, std::size_t* size) {
  if (index != next_) return E_UNEXPECTED;
  const long long first = FrameSampleBoundary(index, interval_, Rate());
  const long long end = std::min(FrameSampleBoundary(index + 1LL, interval_, Rate()), shape_.samples);
  const std::size_t count = end > first ? static_cast<std::size_t>(end - first) : 0;
  samples_.assign(count * Channels(), 0);
  std::size_t read = 0;
  const HRESULT result = decoder_->Read(count, samples_.data(), &read);
  if (FAILED(result)) return result;
  // What the track does not reach stays silent.
  ApplyFade(shape_, first, Channels(), read, samples_.data());
  ++next_;
  *samples = reinterpret_cast<const std::uint8_t*>(samples_.data());
  *size = samples_.size() * sizeof(std::int16_t);
  return S_OK;
}

}  // namespace molvane::render
