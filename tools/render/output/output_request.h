// What a render's outputs are asked for: the files, the video's coding, and the frames
// that will come.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio_decoder.h"
#include "codecs.h"
#include "frame.h"
#include "frame_timing.h"

namespace molvane::render {

constexpr int kDefaultQuality = 90;  // JPEG quality, 1 to 100

struct OutputRequest {
  std::wstring outPath;          // --out: the .avi; empty for none
  std::wstring sheetPath;        // --sheet: the contact sheet's PNG; empty for none
  std::wstring framesDirectory;  // --frames: one PNG a frame; empty for none
  bool overwrite = false;        // --frames may replace the frame files of an earlier run
  const VideoCodec* codec = &kMotionJpeg;
  int quality = kDefaultQuality;
  FrameFormat format;                // the frames', as the filter makes them
  FrameSpacing spacing;              // the time between them, which stamps the video's frames
  std::vector<std::wstring> inputs;  // the pictures no output may overwrite
  // --audio: the music track, opened and decoding; null for none. It goes into the .avi,
  // or into a .wav beside a .y4m, fading out over its last audioFadeSeconds.
  std::shared_ptr<AudioDecoder> audio;
  double audioFadeSeconds = 0;
};

// Whether --out names a YUV4MPEG2 stream: a .y4m file, or "-" for standard output.
bool WritesYuv(const OutputRequest& request);
bool WritesToStandardOutput(const OutputRequest& request);
// The .wav a .y4m's music track goes into: FILE.wav beside FILE.y4m; empty without a
// track or a .y4m.
std::wstring WavePath(const OutputRequest& request);

}  // namespace molvane::render
