// Reads an uncompressed AVI file as the tests need it: the main and stream headers,
// the video format, and every frame's bytes in order. Plain C++ over the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molvane::testing {

struct AviFile {
  std::uint32_t microSecondsPerFrame = 0;  // avih
  std::uint32_t totalFrames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string streamType;             // strh: "vids"
  std::uint32_t scale = 0, rate = 0;  // frames per second = rate / scale
  std::uint32_t length = 0;           // frames in the stream
  std::int32_t formatWidth = 0;       // strf: BITMAPINFOHEADER
  std::int32_t formatHeight = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // 00db / 00dc chunks of stream 0, in order
  std::vector<std::uint8_t> sound;                // 01wb chunks of stream 1, one after another
  std::size_t soundChunks = 0;
};

// False with a reason when the bytes are not a RIFF AVI file of that shape.
bool ParseAvi(const std::vector<std::uint8_t>& bytes, AviFile* avi, std::string* error);
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes);

}  // namespace molvane::testing
