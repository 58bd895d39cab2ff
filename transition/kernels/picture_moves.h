// The slides, pushes and reveals: kinds that move whole columns or rows of the
// pictures, each defined in a file of its own by a Move. Internal to the kernels.
//
// Positions are as a person sees the picture: q is the column from the left, or the
// row from the top (memory row height - 1 - q, the frames being bottom-up), and L the
// width or the height. At a step of fraction f, s = round(L * f) columns or rows
// (RoundedShare) have moved. A move toward the start (left, up) splits the line at
// L - s:
//   q <  L - s: the first image at q + s if it moves, else at q;
//   q >= L - s: the second image at q - (L - s) if it moves, else at q.
// A move toward the end (right, down) splits it at s:
//   q <  s: the second image at q + (L - s) if it moves, else at q;
//   q >= s: the first image at q - s if it moves, else at q.
// A pixel takes every byte of the pixel it comes from; the padding bytes of a row
// follow its last pixel: they are the padding of the row that pixel comes from. An
// absent image is black. Softness plays no part: every pixel is a whole pixel of
// one image, so the fast path is row and span copies.
#pragma once

#include "kind_routines.h"
#include "step_fraction.h"

namespace molvane {

enum class MoveAxis { Columns, Rows };
enum class MoveDirection { TowardStart, TowardEnd };  // left or up; right or down

struct Move {
  MoveAxis axis;
  MoveDirection direction;
  bool firstMoves;
  bool secondMoves;
};

// The two pieces of a line at a step: positions q < at come from the piece before,
// the others from the piece after, each from position q + offset of its image.
struct MovePiece {
  bool second;  // the second image, else the first
  std::int32_t offset;
};
struct MoveSplit {
  std::int32_t at;
  MovePiece before, after;
};

MoveSplit SplitOf(const Move& move, std::int32_t length, const StepFraction& fraction);

// The reference, pixel by pixel as defined, and the fast path, by copies.
void ReferenceMove(const Move& move, const FrameImages& images, const StepFraction& fraction,
                   const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow);
void CopyMove(const Move& move, const FrameImages& images, const StepFraction& fraction,
              const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow);

// The routines of a move, at both precisions: a kind's file gives its Move.
template <MoveAxis axis, MoveDirection direction, bool firstMoves, bool secondMoves>
struct MoveRoutines {
  static constexpr Move kMove = {axis, direction, firstMoves, secondMoves};

  template <StepFraction (*fractionOf)(const ComposeStep&), bool reference>
  static void Compose(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                      const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                      std::int32_t endRow) {
    (reference ? ReferenceMove : CopyMove)(kMove, images, fractionOf(step), format, out, firstRow, endRow);
  }

  static constexpr KindRoutines kRoutines = {
      Compose<WholePercentFraction, false>, Compose<SmoothFraction, false>,
      Compose<WholePercentFraction, true>, Compose<SmoothFraction, true>};
};

}  // namespace molvane
