// The kinds whose picture is split by a travelling edge: the wipes, the boxes and
// the barn doors. Each pixel shows the first image (A), the second (B), or inside
// a soft edge's band a blend of the two, by the band rule of soft_edge.h; a kind is
// the way it measures a pixel's distance along the travel, the travel's length and
// the band's width. Internal to the kernels: each kind's file names its geometry
// and takes its routines from EdgeKind.
//
// Positions are as a person sees the picture: column x counts from the left
// (0..W-1); a frame's memory row r counts from the bottom (0..H-1, bottom-up), so
// the row seen y rows from the top is r = H-1-y. The band width is the step's
// edgeSoftness in thousandths (s) of the frame's larger side M = max(W, H).
//
// Linear edges (the wipes), in units of 1/2000 pixel: the edge starts at one side
// (or corner) and travels across the frame. dx is the pixel's column counted from
// the starting side (x, or W-1-x from the right), dy its row counted from the
// starting side (r from the bottom, or H-1-r from the top); a wipe along columns
// alone measures distance 2000 dx + 1000 (the pixel's centre) over a travel of
// 2000 W, along rows alone 2000 dy + 1000 over 2000 H, a diagonal 2000 (dx + dy + 1)
// over 2000 (W + H) (steps of one column or one row each count a pixel). The band
// is 2 s M units (s/1000 of M pixels).
//
// Centred edges (the boxes and barn doors), in units of 1/(2000 W H) of the
// frame's half-size: dX = |2x + 1 - W| and dY = |2r + 1 - H| are the pixel
// centre's offsets from the centre lines in half pixels; a barn door moving along
// columns measures D = dX H, one moving along rows D = dY W, a box
// D = max(dX H, dY W) (a rectangle of the frame's proportions), each less than W H.
// Opening (B inside): distance 1000 (2D + 1); closing (B outside):
// 1000 (2 W H - 2D - 1); the travel is 2000 W H. The band is s/1000 of M pixels
// measured along the half-size that the travel crosses, the box's along its
// larger side: 4 s M H units for columns, 4 s M W for rows, 4 s W H for a box.
//
// Every distance lies strictly inside (0, travel): each kind shows A at t = 0 and
// B at t = 1, and B's region only grows with t. The padding bytes at the end of
// each row are blended as the row's last pixel.
#pragma once

#include <cstdint>

#include "kind_routines.h"
#include "soft_edge.h"

namespace molvane {

enum class EdgeShape : std::int32_t { Linear, Centred };

struct EdgeGeometry {
  EdgeShape shape;
  bool alongColumns;  // the distance counts columns (dx or dX)
  bool alongRows;     // the distance counts rows (dy or dY)
  bool fromRight;     // Linear: dx counts from the right side
  bool fromTop;       // Linear: dy counts from the top
  bool closing;       // Centred: the edge travels from the outside in, B outside
};

// The distance of pixel (x, r) along the geometry's travel, and the front of a
// step: the definitions both paths follow.
std::int64_t EdgeDistance(const EdgeGeometry& geometry, const FrameFormat& format, std::int32_t x,
                          std::int32_t r);
EdgeFront EdgeFrontFor(const EdgeGeometry& geometry, const FrameFormat& format, const ComposeStep& step,
                       BlendPrecision precision);

// The reference: every pixel's weight from its distance, every byte blended on its own.
void ComposeEdgeReference(const EdgeGeometry& geometry, BlendPrecision precision, const FrameImages& images,
                          const ComposeStep& step, const FrameFormat& format, std::uint8_t* out,
                          std::int32_t firstRow, std::int32_t endRow);

// The fast path: each row in runs of whole A, whole B and a band, the runs copied
// and the band blended with a weight per byte from a table computed once a call.
void ComposeEdge(const EdgeGeometry& geometry, BlendPrecision precision, const FrameImages& images,
                 const ComposeStep& step, const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                 std::int32_t endRow);

// The routines of a kind of the given geometry (an object of static storage).
template <const EdgeGeometry& kGeometry>
struct EdgeKind {
  static void WholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                           const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                           std::int32_t endRow) {
    ComposeEdge(kGeometry, BlendPrecision::WholePercent, images, step, format, out, firstRow, endRow);
  }
  static void Smooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                     const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                     std::int32_t endRow) {
    ComposeEdge(kGeometry, BlendPrecision::Smooth, images, step, format, out, firstRow, endRow);
  }
  static void ReferenceWholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                                    const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                                    std::int32_t endRow) {
    ComposeEdgeReference(kGeometry, BlendPrecision::WholePercent, images, step, format, out, firstRow,
                         endRow);
  }
  static void ReferenceSmooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                              const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                              std::int32_t endRow) {
    ComposeEdgeReference(kGeometry, BlendPrecision::Smooth, images, step, format, out, firstRow, endRow);
  }
  static constexpr KindRoutines kRoutines = {WholePercent, Smooth, ReferenceWholePercent, ReferenceSmooth};
};

}  // namespace molvane
