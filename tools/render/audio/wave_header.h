// The 44-byte header of a RIFF WAVE file of 16-bit PCM, whose data follows it.
// Plain C++: no Windows header.
#pragma once

#include <array>
#include <cstdint>

namespace molvane::render {

constexpr std::size_t kWaveHeaderBytes = 44;
// The most data bytes the header's 32-bit sizes can state.
constexpr unsigned long long kLargestWaveDataBytes = 0xFFFFFFFFull - (kWaveHeaderBytes - 8);

// The header of `dataBytes` bytes of 16-bit samples at `rate`, `channels` interleaved.
std::array<std::uint8_t, kWaveHeaderBytes> WaveHeader(std::uint32_t rate, std::uint16_t channels,
                                                      std::uint32_t dataBytes);

}  // namespace molvane::render
