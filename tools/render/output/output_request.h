// What a render's outputs are asked for: the files, the video's coding, and the frames
// that will come.
#pragma once

#include <string>
#include <vector>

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
};

// Whether --out names a YUV4MPEG2 stream: a .y4m file, or "-" for standard output.
bool WritesYuv(const OutputRequest& request);
bool WritesToStandardOutput(const OutputRequest& request);

}  // namespace molvane::render
