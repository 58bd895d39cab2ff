// How large an .avi may grow. The platform documents its AVI Mux as writing AVI 2.0
// (OpenDML) files, which add RIFF chunks as they grow, and answering IConfigAviMux about
// its index; a mux that does not answer it (Wine's) writes one RIFF chunk, whose sizes
// readers take as signed 32-bit numbers.
#pragma once

#include <windows.h>

#include "file_stream.h"

namespace molvane::render {

constexpr ULONGLONG kLargestAviBytes = (1ULL << 31) - 1;
// The file's bytes besides the frames: headers, the frames' chunk headers and index entries.
constexpr ULONGLONG kAviHeaderBytes = 8192;
constexpr ULONGLONG kAviBytesPerFrame = 8 + 16;

// The .avi's size for frames of this many bytes each.
constexpr ULONGLONG ProjectedAviBytes(int frames, ULONGLONG frameBytes) {
  return kAviHeaderBytes + ULONGLONG(frames) * (frameBytes + kAviBytesPerFrame);
}

// Whether the system's AVI Mux writes AVI 2.0 files: it answers IConfigAviMux's
// GetOutputCompatibilityIndex.
bool AviMuxWritesOpenDml();

// The most bytes the system's AVI Mux's file may take: kLargestAviBytes for one RIFF
// chunk, kNoSizeLimit for an AVI 2.0 file.
ULONGLONG LargestAviBytesOfMux();

}  // namespace molvane::render
