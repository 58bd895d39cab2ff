// The slides, pushes and reveals as picture_moves.h defines them: the reference
// pixel by pixel, the fast path by row and span copies.
#include "picture_moves.h"

#include <cstring>

namespace molvane {
namespace {

// The byte offset of memory row of picture row y (bottom-up frames).
std::size_t RowStart(const FrameFormat& format, std::int32_t pictureRow) {
  // Picture row 0 is the last row in memory: with height 4 and stride 12, row 0 starts at byte 36
  // and row 3 at byte 0.
  return static_cast<std::size_t>(format.height - 1 - pictureRow) * static_cast<std::size_t>(format.stride);
}

const std::uint8_t* ImageOf(const FrameImages& images, const MovePiece& piece) {
  return piece.second ? images.to : images.from;
}

// length bytes of an image (black when absent) into out.
void CopyOrClear(const std::uint8_t* image, std::size_t begin, std::uint8_t* out, std::size_t length) {
  if (image) {
    std::memcpy(out, image + begin, length);
  } else {
    std::memset(out, 0, length);
  }
}

}  // namespace

// The offsets keep both pieces inside their images. With length 10, shift 3 and both pictures
// moving toward the start, at is 7 and the offsets are 3 and -7: position 6 reads 9 of the first
// image, position 7 reads 0 of the second. Toward the end, at is 3 and the offsets are 7 and -3:
// position 0 reads 7 of the second, position 9 reads 6 of the first. At shift 0 or length, one
// piece is empty and the other covers the line at offset 0.
MoveSplit SplitOf(const Move& move, std::int32_t length, const StepFraction& fraction) {
  const std::int32_t shift = RoundedShare(length, fraction);
  if (move.direction == MoveDirection::TowardStart) {
    return {length - shift,
            {false, move.firstMoves ? shift : 0},
            {true, move.secondMoves ? -(length - shift) : 0}};
  }
  return {shift, {true, move.secondMoves ? length - shift : 0}, {false, move.firstMoves ? -shift : 0}};
}

void ReferenceMove(const Move& move, const FrameImages& images, const StepFraction& fraction,
                   const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const bool columns = move.axis == MoveAxis::Columns;
  const MoveSplit split = SplitOf(move, columns ? format.width : format.height, fraction);
  const std::size_t pixelBytes = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t rowBytes = static_cast<std::size_t>(format.width) * pixelBytes;
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    // The caller's rows are memory rows, but a split is counted from the top of the picture, so
    // the row is flipped before it is compared.
    const std::int32_t y = format.height - 1 - row;
    std::uint8_t* const target = out + RowStart(format, y);
    for (std::int32_t x = 0; x < format.width; ++x) {
      const std::int32_t q = columns ? x : y;
      const MovePiece& piece = q < split.at ? split.before : split.after;
      const std::int32_t sourceX = columns ? x + piece.offset : x;
      const std::int32_t sourceY = columns ? y : y + piece.offset;
      const std::size_t source = RowStart(format, sourceY) + static_cast<std::size_t>(sourceX) * pixelBytes;
      for (std::size_t byte = 0; byte < pixelBytes; ++byte) {
        target[static_cast<std::size_t>(x) * pixelBytes + byte] =
            ByteOf(ImageOf(images, piece), source + byte);
      }
      // The last pixel has settled the source image and row, so the padding is copied here,
      // unshifted along the row even when columns move.
      if (x == format.width - 1) {
        const std::size_t sourceRow = RowStart(format, sourceY);
        for (std::size_t byte = rowBytes; byte < static_cast<std::size_t>(format.stride); ++byte) {
          target[byte] = ByteOf(ImageOf(images, piece), sourceRow + byte);
        }
      }
    }
  }
}

// Has to give the same bytes as ReferenceMove. Each pass writes its own memory row only, so the
// result does not depend on how the rows are divided into ranges. The copies need out to be
// separate from both images.
void CopyMove(const Move& move, const FrameImages& images, const StepFraction& fraction,
              const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  if (move.axis == MoveAxis::Rows) {
    // Each row whole, padding included, from one row of one image.
    const MoveSplit split = SplitOf(move, format.height, fraction);
    for (std::int32_t row = firstRow; row < endRow; ++row) {
      const std::int32_t y = format.height - 1 - row;
      const MovePiece& piece = y < split.at ? split.before : split.after;
      CopyOrClear(ImageOf(images, piece), RowStart(format, y + piece.offset), out + RowStart(format, y),
                  stride);
    }
    return;
  }
  // Two spans of columns and the padding, the same offsets in every row.
  const MoveSplit split = SplitOf(move, format.width, fraction);
  const std::size_t pixelBytes = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t at = static_cast<std::size_t>(split.at) * pixelBytes;
  const std::size_t rowBytes = static_cast<std::size_t>(format.width) * pixelBytes;
  // With the split at the full width the piece after is empty, so the last pixel, and with it the
  // padding, belongs to the piece before.
  const MovePiece& last = split.at < format.width ? split.after : split.before;
  // A span's source is its target moved by its offset, within the same row.
  const auto moved = [pixelBytes](std::size_t start, std::int32_t offset) {
    // Signed, since an offset can be negative: at 3 bytes a pixel, width 10 and shift 3 toward the
    // start, the second span begins at byte 21 and offset -7 leads back to byte 0.
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) +
                                    static_cast<std::ptrdiff_t>(offset) *
                                        static_cast<std::ptrdiff_t>(pixelBytes));
  };
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * stride;
    std::uint8_t* const target = out + start;
    if (at > 0) CopyOrClear(ImageOf(images, split.before), moved(start, split.before.offset), target, at);
    if (at < rowBytes) {
      CopyOrClear(ImageOf(images, split.after), moved(start + at, split.after.offset), target + at,
                  rowBytes - at);
    }
    CopyOrClear(ImageOf(images, last), start + rowBytes, target + rowBytes, stride - rowBytes);
  }
}

}  // namespace molvane
