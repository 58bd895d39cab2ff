/*
 * Builds a WAVE header in a fixed array, each number written at its byte offset by Put, with sizes
 * worked out from the data length the caller must already know.
 */
#include "wave_header.h"

#include <cstring>

namespace molvane::render {
namespace {

constexpr std::uint16_t kPcmFormatTag = 1;
constexpr std::uint16_t kBitsPerSample = 16;

// Little-endian, whatever the machine.
void Put(std::uint8_t* at, std::uint32_t value, int bytes) {
  // Shifting the value, not copying its memory, fixes the byte order: 44100 (0xAC44) becomes 44 AC
  // 00 00.
  for (int index = 0; index < bytes; ++index) at[index] = static_cast<std::uint8_t>(value >> (8 * index));
}

}  // namespace

std::array<std::uint8_t, kWaveHeaderBytes> WaveHeader(std::uint32_t rate, std::uint16_t channels,
                                                      std::uint32_t dataBytes) {
  std::array<std::uint8_t, kWaveHeaderBytes> header{};
  std::uint8_t* at = header.data();
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * kBitsPerSample / 8);
  std::memcpy(at, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte chunk head: 36 + dataBytes. Above
  // kLargestWaveDataBytes the sum would wrap.
  Put(at + 4, static_cast<std::uint32_t>(kWaveHeaderBytes - 8 + dataBytes), 4);
  std::memcpy(at + 8, "WAVEfmt ", 8);
  Put(at + 16, 16, 4);  // the format chunk's size
  Put(at + 20, kPcmFormatTag, 2);
  Put(at + 22, channels, 2);
  Put(at + 24, rate, 4);
  // Bytes per second: 16-bit stereo at 44100 Hz has a block of 4 bytes, so 176400.
  Put(at + 28, rate * blockAlign, 4);
  Put(at + 32, blockAlign, 2);
  Put(at + 34, kBitsPerSample, 2);
  std::memcpy(at + 36, "data", 4);
  Put(at + 40, dataBytes, 4);
  return header;
}

}  // namespace molvane::render
