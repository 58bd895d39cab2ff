// The reference and the fast path of the kinds split by a travelling edge
// (edge_kinds.h has the geometry). The fast path cuts each row into pieces along
// which the distance is constant or changes by a fixed step a column: a piece of
// constant distance is one copy or one blend at a single weight; a sloping piece
// lies on a line of distances shared by many rows (every row of a wipe along
// columns, the sides of every row of a box, each row of a diagonal shifted by one
// column), and splits into a run of whole B, a band and a run of whole A, at
// columns found by one division each. The band's weights per byte are computed
// once a call for each line, by additions (EdgeWeightSteps).
#include "edge_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace molvane {
namespace {

constexpr std::int64_t kHalfUnit = 1000;  // the distance unit's half step: a pixel's centre
constexpr std::int64_t kFullUnit = 2 * kHalfUnit;

std::int64_t LinearDistance(const EdgeGeometry& g, std::int64_t dx, std::int64_t dy) {
  return kFullUnit * ((g.alongColumns ? dx : 0) + (g.alongRows ? dy : 0)) +
         kHalfUnit * ((g.alongColumns ? 1 : 0) + (g.alongRows ? 1 : 0));
}

// D of a centred edge, from D's two terms.
std::int64_t CentredDistance(const EdgeGeometry& g, const FrameFormat& f, std::int64_t d) {
  const std::int64_t area = static_cast<std::int64_t>(f.width) * f.height;
  return g.closing ? kHalfUnit * (2 * area - 2 * d - 1) : kHalfUnit * (2 * d + 1);
}

std::int64_t CentredD(const EdgeGeometry& g, const FrameFormat& f, std::int64_t dX, std::int64_t dY) {
  return std::max(g.alongColumns ? dX * f.height : 0, g.alongRows ? dY * f.width : 0);
}

int LargerSide(const FrameFormat& f) { return std::max(f.width, f.height); }

}  // namespace

namespace {

inline std::int64_t DistanceOf(const EdgeGeometry& g, const FrameFormat& f, std::int32_t x, std::int32_t r) {
  if (g.shape == EdgeShape::Linear) {
    const std::int64_t dx = g.fromRight ? f.width - 1 - x : x;
    const std::int64_t dy = g.fromTop ? f.height - 1 - r : r;
    return LinearDistance(g, dx, dy);
  }
  const std::int64_t dX = std::abs(2 * static_cast<std::int64_t>(x) + 1 - f.width);
  const std::int64_t dY = std::abs(2 * static_cast<std::int64_t>(r) + 1 - f.height);
  return CentredDistance(g, f, CentredD(g, f, dX, dY));
}

}  // namespace

std::int64_t EdgeDistance(const EdgeGeometry& g, const FrameFormat& f, std::int32_t x, std::int32_t r) {
  return DistanceOf(g, f, x, r);
}

EdgeFront EdgeFrontFor(const EdgeGeometry& g, const FrameFormat& f, const ComposeStep& step,
                       BlendPrecision precision) {
  const std::int64_t softness =
      std::min<std::int64_t>(std::max<std::int32_t>(step.edgeSoftness, 0), kMaximumEdgeSoftness);
  const std::int64_t larger = LargerSide(f), w = f.width, h = f.height;
  if (g.shape == EdgeShape::Linear) {
    const std::int64_t travel = kFullUnit * ((g.alongColumns ? w : 0) + (g.alongRows ? h : 0));
    return EdgeFrontOf(step, precision, travel, 2 * softness * larger);
  }
  const std::int64_t across = g.alongColumns && g.alongRows ? std::min(w, h) : g.alongColumns ? h : w;
  return EdgeFrontOf(step, precision, kFullUnit * w * h, 4 * softness * larger * across);
}

namespace {

// The bytes of a row of black, the longest a frame has: an absent image reads as it.
constexpr std::size_t kLongestRowBytes = static_cast<std::size_t>(kLargestFrameSide) * 4;
const std::uint8_t kBlackRow[kLongestRowBytes] = {};

const std::uint8_t* RowOf(const std::uint8_t* image, std::size_t rowStart) {
  return image ? image + rowStart : kBlackRow;
}

// The bytes [begin, end) of a row at one weight, each the smooth blend's
// (from (1024 - weight) + to weight + 512) / 1024, which at the whole weights is
// the image's own byte, copied as such.
void BlendBytesOfRow(const std::uint8_t* from, const std::uint8_t* to, std::int32_t weight, std::uint8_t* row,
                     std::size_t begin, std::size_t end) {
  if (weight == 0 || weight == kFullEdgeWeight) {
    std::memcpy(row + begin, (weight == 0 ? from : to) + begin, end - begin);
    return;
  }
  const int fromWeight = kFullEdgeWeight - weight;
  for (std::size_t i = begin; i < end; ++i) {
    row[i] = static_cast<std::uint8_t>((from[i] * fromWeight + to[i] * weight + kFullEdgeWeight / 2) /
                                       kFullEdgeWeight);
  }
}

}  // namespace

void ComposeEdgeReference(const EdgeGeometry& geometry, BlendPrecision precision, const FrameImages& images,
                          const ComposeStep& step, const FrameFormat& format, std::uint8_t* out,
                          std::int32_t firstRow, std::int32_t endRow) {
  const EdgeFront front = EdgeFrontFor(geometry, format, step, precision);
  const std::size_t bytesPerPixel = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  for (std::int32_t r = firstRow; r < endRow; ++r) {
    const std::size_t rowStart = static_cast<std::size_t>(r) * stride;
    const std::uint8_t* const from = RowOf(images.from, rowStart);
    const std::uint8_t* const to = RowOf(images.to, rowStart);
    std::uint8_t* const row = out + rowStart;
    // Each pixel's weight from its distance; the bytes of pixels of one weight in a
    // row blended together, the padding bytes at the last pixel's.
    std::int32_t runWeight = EdgeWeight(front, DistanceOf(geometry, format, 0, r));
    std::size_t runBegin = 0;
    for (std::int32_t x = 1; x < format.width; ++x) {
      const std::int32_t weight = EdgeWeight(front, DistanceOf(geometry, format, x, r));
      if (weight == runWeight) continue;
      const std::size_t first = static_cast<std::size_t>(x) * bytesPerPixel;
      BlendBytesOfRow(from, to, runWeight, row, runBegin, first);
      runBegin = first;
      runWeight = weight;
    }
    BlendBytesOfRow(from, to, runWeight, row, runBegin, stride);
  }
}

namespace {

// A line of distances: base + j * delta at index j, delta non-zero. A row's
// sloping piece reads it at j = x + offset.
struct Line {
  std::int64_t base, delta;
};

struct Piece {
  std::int32_t begin, end;  // columns
  int line;                 // the line's index, or -1 for a constant distance
  std::int32_t offset;      // j = x + offset
  std::int64_t distance;    // the constant distance
};

struct RowPieces {
  Piece pieces[3];
  int count;
};

constexpr int kMaxLines = 2;

// The lines of a geometry: Linear along columns one, Centred along columns two
// (the left side, where distances fall with x, and the right).
struct Lines {
  Line lines[kMaxLines];
  int count;
};

Lines LinesOf(const EdgeGeometry& g, const FrameFormat& f) {
  if (!g.alongColumns) return {{}, 0};
  const std::int64_t w = f.width, h = f.height;
  if (g.shape == EdgeShape::Linear) {
    if (!g.fromRight) return {{{LinearDistance(g, 0, 0), kFullUnit}}, 1};
    // dx = W-1-x and dy = H-1-offset with j = x + offset.
    return {{{LinearDistance(g, w - 1, g.alongRows ? h - 1 : 0), -kFullUnit}}, 1};
  }
  // D = dX H = c0 + c1 x on each side; the distance is linear in D.
  const std::int64_t sign = g.closing ? -1 : 1;
  const Line left = {CentredDistance(g, f, h * (w - 1)), sign * -2 * kFullUnit * h};
  const Line right = {CentredDistance(g, f, h * (1 - w)), sign * 2 * kFullUnit * h};
  return {{left, right}, 2};
}

RowPieces PiecesOf(const EdgeGeometry& g, const FrameFormat& f, std::int32_t r) {
  const std::int32_t w = f.width, h = f.height;
  if (g.shape == EdgeShape::Linear) {
    const std::int32_t dy = g.fromTop ? h - 1 - r : r;
    if (!g.alongColumns) return {{{0, w, -1, 0, LinearDistance(g, 0, dy)}}, 1};
    const std::int32_t offset = g.alongRows ? (g.fromRight ? h - 1 - dy : dy) : 0;
    return {{{0, w, 0, offset, 0}}, 1};
  }
  const std::int32_t dY = std::abs(2 * r + 1 - h);
  const std::int32_t half = (w + 1) / 2;  // the left side: 2x + 1 <= W
  if (!g.alongRows) return {{{0, half, 0, 0, 0}, {half, w, 1, 0, 0}}, 2};
  const std::int64_t d = static_cast<std::int64_t>(dY) * w;
  if (!g.alongColumns) return {{{0, w, -1, 0, CentredDistance(g, f, d)}}, 1};
  // A box: the columns whose dX H <= dY W take the row's own D, the others the sides'.
  const std::int32_t most = dY * w / h;  // the largest dX within the row's D
  const std::int32_t middleBegin = static_cast<std::int32_t>(
      std::max<std::int64_t>(0, CeilDivide(static_cast<std::int64_t>(w) - 1 - most, 2)));
  const std::int32_t middleEnd = static_cast<std::int32_t>(
      std::min<std::int64_t>(w, FloorDivide(static_cast<std::int64_t>(w) - 1 + most, 2) + 1));
  return {{{0, middleBegin, 0, 0, 0},
           {middleBegin, middleEnd, -1, 0, CentredDistance(g, f, d)},
           {middleEnd, w, 1, 0, 0}},
          3};
}

// Where a line's weights are whole, in the band or nothing: indices below
// bandBegin are whole B when the distance grows with j (nothing when it falls),
// those from bandEnd on the other way round. multipliers holds the band's weights,
// a byte each, from the first index a call needs.
struct LineBand {
  std::int64_t bandBegin, bandEnd;
  bool fullBelow;
  std::int64_t tableBegin;  // the index of the table's first pixel
  const std::int16_t* multipliers;
  std::int32_t bytesPerPixel;  // the table's entries a pixel
};

// Floor and ceiling of a quotient by a non-zero divisor of either sign.
std::int64_t FloorQuotient(std::int64_t a, std::int64_t b) {
  return b > 0 ? FloorDivide(a, b) : FloorDivide(-a, -b);
}
std::int64_t CeilQuotient(std::int64_t a, std::int64_t b) { return -FloorQuotient(-a, b); }

LineBand BandOf(const Line& line, const EdgeFront& front) {
  const std::int64_t lastFull = LastFullDistance(front), firstEmpty = FirstEmptyDistance(front);
  if (line.delta > 0) {
    // Whole B while base + j delta <= lastFull, nothing from base + j delta >= firstEmpty on.
    return {FloorQuotient(lastFull - line.base, line.delta) + 1,
            CeilQuotient(firstEmpty - line.base, line.delta),
            true,
            0,
            nullptr,
            0};
  }
  // The distance falls with j: nothing up to j <= (firstEmpty - base) / delta, whole B from
  // (lastFull - base) / delta on.
  return {FloorQuotient(firstEmpty - line.base, line.delta) + 1,
          CeilQuotient(lastFull - line.base, line.delta),
          false,
          0,
          nullptr,
          0};
}

class RowPainter {
 public:
  RowPainter(const vector::Kernels& kernels, const FrameImages& images, const FrameFormat& format,
             std::uint8_t* out)
      : kernels_(kernels),
        images_(images),
        format_(format),
        out_(out),
        bytesPerPixel_(format.BytesPerPixel()) {}

  void StartRow(std::int32_t r) {
    const std::size_t row = static_cast<std::size_t>(r) * format_.stride;
    from_ = RowOf(images_.from, row);
    to_ = RowOf(images_.to, row);
    fromImage_ = images_.from != nullptr;
    toImage_ = images_.to != nullptr;
    row_ = out_ + row;
  }

  // Columns [begin, end) at one weight; a piece reaching the last column takes the padding too.
  void Constant(std::int32_t begin, std::int32_t end, std::int32_t weight) {
    if (begin >= end) return;
    const std::size_t first = ByteOfColumn(begin), last = EndByteOfColumns(end);
    if (weight <= 0) {
      Copy(from_, fromImage_, first, last);
    } else if (weight >= kFullEdgeWeight) {
      Copy(to_, toImage_, first, last);
    } else {
      Blend(first, last, weight);
    }
  }

  // Columns [begin, end) with a weight per byte from multipliers (the first column's first).
  void Band(std::int32_t begin, std::int32_t end, const std::int16_t* multipliers) {
    if (begin >= end) return;
    const std::size_t first = ByteOfColumn(begin), pixels = ByteOfColumn(end);
    vector::SmoothBlendWeightedBytes(kernels_, to_ + first, from_ + first, multipliers, row_ + first,
                                     pixels - first);
    if (end == format_.width) {
      const int weight = vector::WeightOfMultiplier(multipliers[pixels - first - 1]);
      for (std::size_t i = pixels; i < static_cast<std::size_t>(format_.stride); ++i)
        row_[i] = vector::SmoothBlendByte(from_[i], to_[i], weight);
    }
  }

 private:
  std::size_t ByteOfColumn(std::int32_t x) const { return static_cast<std::size_t>(x) * bytesPerPixel_; }
  std::size_t EndByteOfColumns(std::int32_t end) const {
    return end == format_.width ? static_cast<std::size_t>(format_.stride) : ByteOfColumn(end);
  }
  // A span of a row is short: its last bytes, past the widest vector's multiple,
  // are blended again as one more vector overlapping the one before (the output
  // is no image, so they come out the same), not one by one.
  void Blend(std::size_t first, std::size_t last, std::int32_t weight) {
    constexpr std::size_t kWidest = 64;
    const std::size_t length = last - first, whole = length - length % kWidest;
    if (length <= kWidest || whole == length) {
      vector::SmoothBlendBytes(kernels_, to_ + first, from_ + first, weight, row_ + first, length);
      return;
    }
    vector::SmoothBlendBytes(kernels_, to_ + first, from_ + first, weight, row_ + first, whole);
    vector::SmoothBlendBytes(kernels_, to_ + last - kWidest, from_ + last - kWidest, weight,
                             row_ + last - kWidest, kWidest);
  }
  void Copy(const std::uint8_t* image, bool present, std::size_t first, std::size_t last) {
    if (present) {
      std::memcpy(row_ + first, image + first, last - first);
    } else {
      std::memset(row_ + first, 0, last - first);
    }
  }

  const vector::Kernels& kernels_;
  const FrameImages& images_;
  const FrameFormat& format_;
  std::uint8_t* const out_;
  const std::int32_t bytesPerPixel_;
  const std::uint8_t* from_ = nullptr;
  const std::uint8_t* to_ = nullptr;
  bool fromImage_ = false, toImage_ = false;
  std::uint8_t* row_ = nullptr;
};

// One sloping piece: its run of whole weight below the band, the band, the run above.
void PaintSloping(RowPainter& painter, const Piece& piece, const LineBand& band) {
  const std::int64_t begin = piece.begin + static_cast<std::int64_t>(piece.offset);
  const std::int64_t end = piece.end + static_cast<std::int64_t>(piece.offset);
  const std::int64_t bandBegin = std::min(std::max(band.bandBegin, begin), end);
  const std::int64_t bandEnd = std::min(std::max(band.bandEnd, bandBegin), end);
  const auto column = [&piece](std::int64_t j) { return static_cast<std::int32_t>(j - piece.offset); };
  const std::int32_t below = band.fullBelow ? kFullEdgeWeight : 0;
  painter.Constant(piece.begin, column(bandBegin), below);
  if (bandBegin < bandEnd) {
    painter.Band(column(bandBegin), column(bandEnd),
                 band.multipliers + (bandBegin - band.tableBegin) * band.bytesPerPixel);
  }
  painter.Constant(column(bandEnd), piece.end, kFullEdgeWeight - below);
}

}  // namespace

void ComposeEdge(const EdgeGeometry& geometry, BlendPrecision precision, const FrameImages& images,
                 const ComposeStep& step, const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                 std::int32_t endRow) {
  if (firstRow >= endRow) return;
  const EdgeFront front = EdgeFrontFor(geometry, format, step, precision);
  const Lines lines = LinesOf(geometry, format);
  const std::int32_t bytesPerPixel = format.BytesPerPixel();

  // The indices of each line this call's rows read, and of them those in its band.
  LineBand bands[kMaxLines];
  std::unique_ptr<std::int16_t[]> tables[kMaxLines];
  for (int l = 0; l < lines.count; ++l) {
    bands[l] = BandOf(lines.lines[l], front);
    bands[l].bytesPerPixel = bytesPerPixel;
    if (front.width == 0) continue;  // a hard edge has no band: no table
    std::int64_t low = std::numeric_limits<std::int64_t>::max(),
                 high = std::numeric_limits<std::int64_t>::min();
    for (std::int32_t r = firstRow; r < endRow; ++r) {
      const RowPieces row = PiecesOf(geometry, format, r);
      for (int p = 0; p < row.count; ++p) {
        const Piece& piece = row.pieces[p];
        if (piece.line != l || piece.begin >= piece.end) continue;
        low = std::min<std::int64_t>(low, piece.begin + piece.offset);
        high = std::max<std::int64_t>(high, piece.end + piece.offset);
      }
    }
    const std::int64_t tableBegin = std::max(low, bands[l].bandBegin);
    const std::int64_t tableEnd = std::min(high, bands[l].bandEnd);
    bands[l].tableBegin = tableBegin;
    if (tableBegin >= tableEnd) continue;
    const std::size_t entries = static_cast<std::size_t>(tableEnd - tableBegin) * bytesPerPixel;
    tables[l].reset(new (std::nothrow) std::int16_t[entries]);
    if (!tables[l]) {
      // No memory for the table: the reference gives the same bytes without one.
      ComposeEdgeReference(geometry, precision, images, step, format, out, firstRow, endRow);
      return;
    }
    EdgeWeightSteps weights(front, lines.lines[l].base + tableBegin * lines.lines[l].delta,
                            lines.lines[l].delta);
    std::int16_t* entry = tables[l].get();
    for (std::int64_t j = tableBegin; j < tableEnd; ++j) {
      const std::int16_t multiplier = vector::WeightMultiplier(weights.Next());
      for (std::int32_t c = 0; c < bytesPerPixel; ++c) *entry++ = multiplier;
    }
    bands[l].multipliers = tables[l].get();
  }

  RowPainter painter(vector::SelectedKernels(), images, format, out);
  for (std::int32_t r = firstRow; r < endRow; ++r) {
    painter.StartRow(r);
    const RowPieces row = PiecesOf(geometry, format, r);
    for (int p = 0; p < row.count; ++p) {
      const Piece& piece = row.pieces[p];
      if (piece.line < 0) {
        painter.Constant(piece.begin, piece.end, EdgeWeight(front, piece.distance));
      } else {
        PaintSloping(painter, piece, bands[piece.line]);
      }
    }
  }
}

}  // namespace molvane
