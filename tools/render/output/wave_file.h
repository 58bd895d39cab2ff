// A WAV file of 16-bit PCM written as its samples come, its size stated up front.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace molvane::render {

class WaveFile {
 public:
  WaveFile() = default;
  ~WaveFile();
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // Creates the file with the header of dataBytes bytes of samples to come.
  HRESULT Open(const std::wstring& path, std::uint32_t rate, std::uint16_t channels, std::uint32_t dataBytes);
  HRESULT Write(const std::uint8_t* bytes, std::size_t size);
  // Closes the file; the first failure of any write or of the close.
  HRESULT Close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HRESULT failure_ = S_OK;
};

}  // namespace molvane::render
