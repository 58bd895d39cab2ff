// Whether a render's large buffers fit in the process's address space, asked of the
// system before anything is loaded: a 32-bit process has at most 4 GiB (2 GiB on a 32-bit
// system), less what Wine and the system's libraries take, and the AVI Mux wants its
// buffers in one piece, of less than 2 GiB. A render that cannot fit is refused with the
// size that would.
#pragma once

#include <string>

#include "output_request.h"

namespace molvane::render {

// The samples the system's AVI Mux buffers, each of the sample size its input's media type
// states, in one block taken when its input connects (measured: 32 times biSizeImage).
constexpr int kAviMuxBufferedSamples = 32;
// The largest block the system's AVI Mux takes (measured under Wine, in 64-bit processes too).
constexpr unsigned long long kLargestAviMuxBlock = (1ULL << 31) - 1;
// Frames the filter holds whatever the render: its two pictures, the two that replace them
// while a slideshow moves on, and the buffer it fills.
constexpr int kFilterFrames = 5;
// Room for what is not counted in frames: the libraries' heaps, a picture being decoded.
constexpr unsigned long long kWorkingRoomBytes = 256ULL << 20;
// Frames a PNG of a frame takes while it is written: the top-down copy and the file in memory.
constexpr int kPngWritingFrames = 2;

// False with one line when the AVI Mux would not take its block for the outputs' frames,
// or when the large blocks a render of them allocates cannot all be reserved now, in the
// order the run allocates them: ownFrames frames of the caller's own (its pictures), the
// filter's, the outputs' working buffers, the working room and, with an .avi, the AVI
// Mux's block last.
// The line names the largest size of the same proportions that fits. Nothing stays reserved.
bool FrameSizeFits(const OutputRequest& outputs, int ownFrames, std::string* error);

}  // namespace molvane::render
