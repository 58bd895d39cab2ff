/*
 * Predicts whether a render's large allocations can succeed by reserving address space of the same
 * sizes and releasing it again. The list of blocks comes from the frame format, the outputs and
 * the caller's own frame count; a separate limit on the mux's block is tested before it. If the
 * requested format fails either test, a binary search over widths repeats both on smaller formats
 * to find a size to suggest. The error is then worded by which of the two tests failed.
 */
#include "address_space.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "filter_settings.h"

namespace molvane::render {
namespace {

// A suggested size is a whole number of these on each side (JPEG's units), where it can be.
constexpr int kSuggestedSizeStep = 16;

// Reads outputs.codec without a null test, and Blocks calls this for every output, so a codec must
// be set even when no video is written.
unsigned long long SampleBytes(const OutputRequest& outputs, const FrameFormat& format) {
  return static_cast<unsigned long long>(outputs.codec->largestFrame(format));
}

// One frame of 1920 x 1080 at 4 bytes a pixel, 8294400 bytes, reads "8 MiB"; from 1 GiB up one
// decimal is kept.
std::string Amount(unsigned long long bytes) {
  char text[32];
  if (bytes >= 1ULL << 30) {
    std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(1ULL << 30));
  } else {
    std::snprintf(text, sizeof text, "%.0f MiB", double(bytes) / double(1ULL << 20));
  }
  return text;
}

// A side under 16 stays as it is, since rounding it down would give 0. 1079 becomes 1072.
int RoundedDown(int side) {
  return side < kSuggestedSizeStep ? side : side / kSuggestedSizeStep * kSuggestedSizeStep;
}

// The format of the same proportions at this width, both sides rounded down to the step.
FrameFormat AtWidth(const FrameFormat& format, int width) {
  // The product is taken in 64 bits, and the height is kept at 1 or more for very wide formats.
  // 1920 x 1080 at width 1000 gives height 562, and the rounding then makes it 992 x 560.
  const int height = static_cast<int>(std::max(1LL, 1LL * format.height * width / format.width));
  return {RoundedDown(width), RoundedDown(height), format.bitCount};
}

std::vector<unsigned long long> Blocks(const OutputRequest& outputs, const FrameFormat& format,
                                       int ownFrames) {
  // With two frames of the caller's own this starts as seven equal blocks.
  std::vector<unsigned long long> blocks(static_cast<std::size_t>(ownFrames + kFilterFrames),
                                         format.FrameBytes());
  if (!outputs.framesDirectory.empty()) blocks.insert(blocks.end(), kPngWritingFrames, format.FrameBytes());
  const unsigned long long sample = SampleBytes(outputs, format);
  if (!outputs.outPath.empty()) {
    blocks.push_back(sample);                                        // the buffer the mux's source fills
    if (outputs.codec->encode != nullptr) blocks.push_back(sample);  // the frame being encoded
  }
  blocks.push_back(kWorkingRoomBytes);
  // Must stay the last entry: FrameSizeFits reads blocks.back() as the mux's block when there is a
  // video.
  if (!outputs.outPath.empty()) blocks.push_back(kAviMuxBufferedSamples * sample);
  return blocks;
}

// Every block stays reserved until the loop ends, because the run needs them side by side;
// reserving and freeing them one at a time would prove nothing about the total.
bool ReservableBlocks(const std::vector<unsigned long long>& blocks) {
  std::vector<void*> reserved;
  bool all = true;
  for (const unsigned long long bytes : blocks) {
    // In a 32-bit process the cast to SIZE_T would cut a larger size down to a small one that
    // could succeed, so such a size counts as a failure. MEM_RESERVE takes addresses only and
    // commits no memory.
    void* block = bytes > SIZE_MAX
                      ? nullptr
                      : VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_NOACCESS);
    if (block == nullptr) {
      all = false;
      break;
    }
    reserved.push_back(block);
  }
  // Also reached after a failed reservation, to give back those made before it. MEM_RELEASE
  // requires a size of 0.
  for (void* block : reserved) VirtualFree(block, 0, MEM_RELEASE);
  return all;
}

// The system's AVI Mux sizes its block in 32 bits: under Wine one of 2 GiB or more fails,
// in a 64-bit process too.
bool MuxTakes(const OutputRequest& outputs, const FrameFormat& format) {
  // The limit works out at 67108863 bytes a sample for 32 samples.
  return outputs.outPath.empty() ||
         kAviMuxBufferedSamples * SampleBytes(outputs, format) <= kLargestAviMuxBlock;
}

bool Fits(const OutputRequest& outputs, const FrameFormat& format, int ownFrames) {
  return MuxTakes(outputs, format) && ReservableBlocks(Blocks(outputs, format, ownFrames));
}

}  // namespace

bool FrameSizeFits(const OutputRequest& outputs, int ownFrames, std::string* error) {
  const FrameFormat& format = outputs.format;
  if (Fits(outputs, format, ownFrames)) return true;
  // The widest frame of the same proportions that fits: fewer bytes never fit worse.
  FrameFormat fits = {0, 0, format.bitCount};
  // The requested width has already failed, so the search starts one below it: for 1920 the first
  // width tried is 960. Each success moves low up, so the last one stored is the widest found. For
  // a width of 1 the loop never runs and fits stays 0 x 0.
  for (int low = 1, high = format.width - 1; low <= high;) {
    const int width = low + (high - low) / 2;
    const FrameFormat candidate = AtWidth(format, width);
    if (Fits(outputs, candidate, ownFrames)) {
      fits = candidate;
      low = width + 1;
    } else {
      high = width - 1;
    }
  }
  const std::string remedy = fits.width > 0 ? "choose a --size of at most " + std::to_string(fits.width) +
                                                  "x" + std::to_string(fits.height)
                                            : "no --size fits";
  const std::vector<unsigned long long> blocks = Blocks(outputs, format, ownFrames);
  const std::string buffered = std::to_string(kAviMuxBufferedSamples) + " frames";
  // Only true when there is a video, so blocks.back() in this message is the mux's block.
  if (!MuxTakes(outputs, format)) {
    *error = DescribeFrameFormat(format) + " frames are too large for the AVI Mux, which buffers " +
             buffered + " in one block of less than 2 GiB (" + Amount(blocks.back()) +
             " at this size): " + remedy;
    return false;
  }
  // The frames, without the working room and the mux's block.
  const int frames = static_cast<int>(blocks.size()) - (outputs.outPath.empty() ? 1 : 2);
  const std::string held =
      std::to_string(frames) + " frames of " + Amount(format.FrameBytes()) + " the run holds";
  const std::string reason = outputs.outPath.empty()
                                 ? held
                                 : "the AVI Mux buffers " + buffered + " in one block of " +
                                       Amount(blocks.back()) + ", beside " + held;
  const int bits = static_cast<int>(sizeof(void*) * 8);
  *error = DescribeFrameFormat(format) + " frames do not fit in the address space of this " +
           std::to_string(bits) + "-bit process (" + reason + "): " + remedy +
           (bits == 32 ? ", or run the 64-bit molvane-render" : "");
  return false;
}

}  // namespace molvane::render
