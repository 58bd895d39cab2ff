// What the file of a kind gives the kind table (kind_table.cpp), and what the
// kinds that work byte by byte share. Internal to the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose.h"
#include "compose_vector.h"
#include "frame_format.h"
#include "transition_kinds.h"

namespace molvane {

// A kind's routines: the fast one at each precision, and the reference routine
// each is held to. A kind the precision does not change gives the same routine
// twice; one with no faster path gives its reference as the fast routine.
struct KindRoutines {
  ComposeRoutine wholePercent;
  ComposeRoutine smooth;
  ComposeRoutine referenceWholePercent;
  ComposeRoutine referenceSmooth;
};

// The file of each kind defines its routines under the kind's name:
// kCrossDissolveRoutines for CrossDissolve.
#define MOLVANE_DECLARE_KIND_ROUTINES(name, value, toolName, summary) \
  extern const KindRoutines k##name##Routines;
MOLVANE_TRANSITION_KINDS(MOLVANE_DECLARE_KIND_ROUTINES)
#undef MOLVANE_DECLARE_KIND_ROUTINES

// The bytes [begin, end) that rows [firstRow, endRow) of a frame cover, padding
// included: all a kind that works byte by byte needs of the geometry.
struct ByteRange {
  std::size_t begin;
  std::size_t end;
};

inline ByteRange BytesOfRows(const FrameFormat& format, std::int32_t firstRow, std::int32_t endRow) {
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  return {static_cast<std::size_t>(firstRow) * stride, static_cast<std::size_t>(endRow) * stride};
}

// A byte of an image that may be absent (black).
inline std::uint8_t ByteOf(const std::uint8_t* image, std::size_t i) { return image ? image[i] : 0; }

// The vector byte kernels of one precision: ScaleBytes and BlendBytes, or their
// smooth pair.
struct PrecisionKernels {
  void (*scale)(const vector::Kernels&, const std::uint8_t* in, int weight, std::uint8_t* out,
                std::size_t length);
  void (*blend)(const vector::Kernels&, const std::uint8_t* to, const std::uint8_t* from, int weight,
                std::uint8_t* out, std::size_t length);
  int fullWeight;  // the weight that shows an image whole
};

constexpr PrecisionKernels kPercentKernels = {vector::ScaleBytes, vector::BlendBytes, vector::kFullPercent};
constexpr PrecisionKernels kSmoothKernels = {vector::SmoothScaleBytes, vector::SmoothBlendBytes,
                                             kSmoothWeightSteps};

}  // namespace molvane
