// A sound file decoded by the platform: Media Foundation's source reader turns any format
// the system decodes (WAV, MP3, AAC, WMA, FLAC...) into 16-bit PCM at the file's own rate
// and channels, read in order from the start.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IMFSourceReader;

namespace molvane::render {

class AudioDecoder {
 public:
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Opens the file and decodes its first samples, so that a file the platform cannot
  // decode is refused here, in one line in *error.
  static HRESULT Open(const std::wstring& path, std::unique_ptr<AudioDecoder>* decoder, std::string* error);

  const std::wstring& Path() const { return path_; }
  std::uint32_t Rate() const { return rate_; }
  std::uint16_t Channels() const { return channels_; }
  // The track's length as the file states it, in 100 ns units; 0 when it does not.
  long long DurationUnits() const { return duration_; }

  // Up to `count` sample frames into samples (count * Channels() of them); *read fewer
  // only at the track's end, 0 after it.
  HRESULT Read(std::size_t count, std::int16_t* samples, std::size_t* read);

 private:
  AudioDecoder() = default;
  HRESULT Start(const std::wstring& path);
  // The next decoded buffer into pending_; false at the end.
  HRESULT Decode(bool* more);

  std::wstring path_;
  bool started_ = false;               // Media Foundation is started, and shut down with the decoder
  IMFSourceReader* reader_ = nullptr;  // held
  std::uint32_t rate_ = 0;
  std::uint16_t channels_ = 0;
  long long duration_ = 0;
  std::vector<std::int16_t> pending_;  // decoded and not yet read
  std::size_t pendingAt_ = 0;
  bool ended_ = false;
};

}  // namespace molvane::render
