// How large an .avi may grow: the system's AVI Mux writes one RIFF chunk, and readers
// take its sizes as signed 32-bit numbers.
#pragma once

#include <windows.h>

namespace molvane::render {

constexpr ULONGLONG kLargestAviBytes = (1ULL << 31) - 1;
// The file's bytes besides the frames: headers, the frames' chunk headers and index entries.
constexpr ULONGLONG kAviHeaderBytes = 8192;
constexpr ULONGLONG kAviBytesPerFrame = 8 + 16;

// The .avi's size for frames of this many bytes each.
constexpr ULONGLONG ProjectedAviBytes(int frames, ULONGLONG frameBytes) {
  return kAviHeaderBytes + ULONGLONG(frames) * (frameBytes + kAviBytesPerFrame);
}

}  // namespace molvane::render
