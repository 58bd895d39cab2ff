// Frame composition: turns two still images and the progress of one frame into
// the bytes of that frame, of any size, by row ranges that may run on several
// threads. Plain standard C++ with no Windows header, so it builds and is tested
// natively as well as for Windows. The painter only: it knows nothing of pins,
// samples or clocks. Each kind is a file of its own (cross_dissolve.cpp, ...),
// listed in kind_table.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_format.h"
#include "transition_kinds.h"

namespace molvane {

constexpr int kPercentRows = 101;  // percent 0..100
constexpr int kByteValues = 256;

// Row p, column v holds v * p / 100 with the remainder dropped: row 0 is all zero,
// row 100 the identity, every entry 0..255. Built once, never changed.
class BlendTable {
 public:
  BlendTable();

  std::int32_t At(int row, int value) const { return entries_[row][value]; }
  const std::int32_t* Row(int percent) const { return entries_[percent]; }

 private:
  std::int32_t entries_[kPercentRows][kByteValues];
};

// The frame's progress as a whole percent: not-a-number and negatives count as 0,
// anything above 1 as 1; then progress * 100 in double precision, truncated
// (0.29 gives 28, since 0.29 * 100.0 is 28.999999999999996).
int Percent(double progress);

// The smooth blend's steps: a weight 0..kSmoothWeightSteps out of kSmoothWeightSteps.
constexpr int kSmoothWeightSteps = 1024;

// The frame's progress as a smooth weight: clamped as Percent, then
// progress * 1024 truncated (a product by a power of two, exact in any precision).
int SmoothWeight(double progress);

// How finely a dissolve or a fade follows the progress: in whole percents
// through the blend table (every byte's term truncated on its own), or in steps
// of 1/1024 with each byte rounded to nearest.
enum class BlendPrecision : std::int32_t { WholePercent = 0, Smooth = 1 };

// The two images of a transition, each a whole frame of the size being composed;
// a null image reads as a frame of zero bytes (black).
struct FrameImages {
  const std::uint8_t* from;
  const std::uint8_t* to;
};

// What a routine draws at one frame: the progress 0..1 (eased already, clamped by
// the routine as Percent and SmoothWeight clamp), and for a kind with an edge the
// width of the band across which the edge blends the images, in thousandths
// (0, hard edges, to kMaximumEdgeSoftness). A bare progress is a step with hard
// edges, so callers that know nothing of edges pass the progress alone.
constexpr std::int32_t kMaximumEdgeSoftness = 1000;

struct ComposeStep {
  ComposeStep(double progressOfFrame,
              std::int32_t edgeSoftnessInThousandths = 0)  // NOLINT: implicit on purpose
      : progress(progressOfFrame), edgeSoftness(edgeSoftnessInThousandths) {}

  double progress;
  std::int32_t edgeSoftness;
};

// A routine writes rows [firstRow, endRow) of out, a whole frame of the given
// format, padding included, from the images, and cannot fail. Row 0 is the first
// in memory, the bottom of the picture. The rows of one frame may be composed at
// once on several threads: a routine writes only its rows. It may read any part of
// the images, which are frames of the same format.
using ComposeRoutine = void (*)(const BlendTable& table, const FrameImages& images, const ComposeStep& step,
                                const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                                std::int32_t endRow);

// The fast routine of a kind at a precision, or null for a value that is no kind,
// which composes nothing. The stream looks it up once, when the kind or the
// precision is set.
ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision = BlendPrecision::WholePercent);

// Runs the kind's routine over rows [firstRow, endRow); a value that is no kind
// leaves out as it was.
void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images,
                  const ComposeStep& step, const FrameFormat& format, std::uint8_t* out,
                  std::int32_t firstRow, std::int32_t endRow,
                  BlendPrecision precision = BlendPrecision::WholePercent);

// The reference path: each kind exactly as it is defined, byte by byte (for the
// whole percents one table lookup per byte, two and an addition for the dissolve).
// The routines above compute the same bytes faster, with vector multiplies or
// block copies; tests and benchmarks hold them to these.
namespace reference {
ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision = BlendPrecision::WholePercent);
}  // namespace reference

}  // namespace molvane
