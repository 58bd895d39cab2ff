// An AVI file of one video stream and one PCM sound stream, interleaved a frame's samples
// after each frame, for a system whose AVI Mux takes no sound stream (Wine's): a single
// RIFF chunk (AVI 1.0) with its index, the headers written again once the sizes are known.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace molvane::render {

class AviWriter {
 public:
  AviWriter() = default;
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates the file for frames of the header `interval` 100 ns units apart, and the sound
  // of the format; the file may not pass largestBytes.
  HRESULT Open(const std::wstring& path, const BITMAPINFOHEADER& video, long long interval,
               const WAVEFORMATEX& audio, unsigned long long largestBytes);
  HRESULT WriteFrame(const std::uint8_t* bytes, std::size_t size);
  HRESULT WriteSamples(const std::uint8_t* bytes, std::size_t size);
  // Writes the index and the headers with their sizes, and closes the file; the first
  // failure of any write.
  HRESULT Close();
  HRESULT FirstFailure() const { return failure_; }

 private:
  struct IndexEntry {
    std::uint32_t id, flags, offset, size;
  };
  HRESULT WriteChunk(std::uint32_t id, const std::uint8_t* bytes, std::size_t size);
  HRESULT WriteAt(unsigned long long at, const std::vector<std::uint8_t>& bytes);
  HRESULT Append(const std::uint8_t* bytes, std::size_t size);
  std::vector<std::uint8_t> Headers() const;

  HANDLE file_ = INVALID_HANDLE_VALUE;
  HRESULT failure_ = S_OK;
  BITMAPINFOHEADER video_ = {};
  long long interval_ = 0;
  WAVEFORMATEX audio_ = {};
  unsigned long long largestBytes_ = 0;
  unsigned long long written_ = 0;      // the file's bytes so far
  unsigned long long headerBytes_ = 0;  // up to the first chunk
  std::vector<IndexEntry> index_;
  std::uint32_t frames_ = 0;
  unsigned long long audioBytes_ = 0;
  std::uint32_t largestVideoChunk_ = 0, largestAudioChunk_ = 0;
};

}  // namespace molvane::render
