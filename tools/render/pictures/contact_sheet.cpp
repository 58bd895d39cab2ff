/*
 * Picks frames spread evenly over a render, shrinks them as they arrive and sets them out in a
 * labelled grid. The constructor fixes the chosen indices from the expected frame count, Add keeps
 * a thumbnail of each chosen frame and passes over the rest, and Compose draws what has been kept.
 * Cells appear in the order they were added, so frames should come in time order.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "label_font.h"
#include "resample.h"

namespace molvane::render {
namespace {

constexpr Color kBackground = {32, 32, 32};
constexpr Color kLabelColor = {235, 235, 235};

// Rounds up, so a part-filled row counts: with 4 columns, 5 cells give (5 + 3) / 4 = 2 rows.
int RowsFor(int cells) { return (cells + kSheetColumns - 1) / kSheetColumns; }

}  // namespace

// The indices come out ascending and without repeats, which the binary search in Wants needs. No
// frames or no cells gives an empty choice.
std::vector<int> ChooseSheetFrames(int total, int maximumCells) {
  std::vector<int> chosen;
  if (total <= 0 || maximumCells <= 0) return chosen;
  if (total <= maximumCells) {
    for (int index = 0; index < total; ++index) chosen.push_back(index);
    return chosen;
  }
  // A single cell takes the first frame; the spacing below would divide by zero.
  if (maximumCells == 1) return {0};
  for (int cell = 0; cell < maximumCells; ++cell) {
    // Spaced from the first frame to the last, rounded to the nearest: 11 frames in 4 cells give
    // 0, 3, 7 and 10. The product is taken in 64 bits so that long renders do not overflow it.
    chosen.push_back(
        static_cast<int>((1LL * cell * (total - 1) + (maximumCells - 1) / 2) / (maximumCells - 1)));
  }
  return chosen;
}

std::string MediaTimeLabel(long long mediaTime) {
  const bool negative = mediaTime < 0;
  // Negated as unsigned, because the lowest long long has no positive counterpart.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(mediaTime) : mediaTime;
  // Times are in units of 100 ns, 10000 to a millisecond, rounded to the nearest: -12345678 gives
  // 1235 and the label "-1.235 s".
  const unsigned long long milliseconds = (magnitude + 5000) / 10000;
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%03llu s", negative ? "-" : "", milliseconds / 1000,
                milliseconds % 1000);
  return text;
}

namespace {

// Any other format: the frame resampled to fit the cell, keeping its proportions.
Bitmap FittedThumbnail(const std::uint8_t* frame, const FrameFormat& format) {
  // Compares the proportions by cross-multiplying, without fractions. In a 160 by 120 cell a 1920
  // by 1080 frame is the wider: it takes the full 160 and 1080 * 160 / 1920 = 90 rows, with 15
  // left above and below.
  const bool wider = 1LL * format.width * kThumbnailHeight >= 1LL * format.height * kThumbnailWidth;
  const int width =
      wider ? kThumbnailWidth
            : std::max(1, static_cast<int>(1LL * format.width * kThumbnailHeight / format.height));
  // At least one pixel, since a very long, thin frame would otherwise round down to nothing.
  const int height = wider
                         ? std::max(1, static_cast<int>(1LL * format.height * kThumbnailWidth / format.width))
                         : kThumbnailHeight;
  const Bitmap scaled = ResampleBitmap(BitmapFromFrame(frame, format), width, height);
  Bitmap thumbnail(kThumbnailWidth, kThumbnailHeight);
  const int left = (kThumbnailWidth - width) / 2, top = (kThumbnailHeight - height) / 2;
  for (int y = 0; y < height; ++y) {
    std::memcpy(thumbnail.Row(top + y) + left * 3, scaled.Row(y), scaled.Stride());
  }
  return thumbnail;
}

}  // namespace

// The default format takes a shortcut: each thumbnail pixel is the mean of a 2 by 2 block, with no
// resampling.
Bitmap Thumbnail(const std::uint8_t* frame, const FrameFormat& format) {
  if (!format.IsDefault()) return FittedThumbnail(frame, format);
  Bitmap thumbnail(kThumbnailWidth, kThumbnailHeight);
  for (int y = 0; y < kThumbnailHeight; ++y) {
    // Frame rows are bottom-up: thumbnail row y comes from frame rows 239 - 2y and 238 - 2y.
    const std::uint8_t* upper = frame + std::size_t(kFrameHeight - 1 - 2 * y) * kFrameStride;
    const std::uint8_t* lower = upper - kFrameStride;
    std::uint8_t* out = thumbnail.Row(y);
    for (int x = 0; x < kThumbnailWidth; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        const int left = 2 * x * 3 + channel, right = left + 3;
        // Adding 2 before dividing by 4 rounds to the nearest: 10, 10, 11, 11 give 44 / 4 = 11
        // rather than 10.
        out[x * 3 + channel] =
            static_cast<std::uint8_t>((upper[left] + upper[right] + lower[left] + lower[right] + 2) / 4);
      }
    }
  }
  return thumbnail;
}

ContactSheet::ContactSheet(int expectedFrames, const FrameFormat& format, int maximumCells)
    : chosen_(ChooseSheetFrames(expectedFrames, maximumCells)), format_(format) {}

bool ContactSheet::Wants(int frameIndex) const {
  return std::binary_search(chosen_.begin(), chosen_.end(), frameIndex);
}

// The thumbnail is made during the call. Adding a chosen index twice gives two cells.
void ContactSheet::Add(int frameIndex, long long mediaStart, const std::uint8_t* frame) {
  if (Wants(frameIndex)) cells_.push_back({mediaStart, Thumbnail(frame, format_)});
}

int ContactSheet::WidthFor(int cells) {
  // Fewer cells than a full row narrow the sheet; none at all still leaves room for one, so the
  // bitmap is never without size.
  const int columns = std::max(1, std::min(cells, kSheetColumns));
  return columns * (kThumbnailWidth + kSheetGap) + kSheetGap;
}

int ContactSheet::HeightFor(int cells) {
  const int rows = std::max(1, RowsFor(cells));
  return rows * (kThumbnailHeight + kLabelHeight + kSheetGap) + kSheetGap;
}

Bitmap ContactSheet::Compose() const {
  const int count = CellCount();
  Bitmap sheet(WidthFor(count), HeightFor(count));
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      std::uint8_t* pixel = sheet.Row(y) + x * 3;
      pixel[0] = kBackground.blue;
      pixel[1] = kBackground.green;
      pixel[2] = kBackground.red;
    }
  }
  for (int index = 0; index < count; ++index) {
    const int left = kSheetGap + (index % kSheetColumns) * (kThumbnailWidth + kSheetGap);
    // Each row's pitch includes the label strip under the thumbnails; it must match HeightFor, or
    // the last row would run off the sheet.
    const int top = kSheetGap + (index / kSheetColumns) * (kThumbnailHeight + kLabelHeight + kSheetGap);
    const Cell& cell = cells_[index];
    for (int y = 0; y < kThumbnailHeight; ++y) {
      std::memcpy(sheet.Row(top + y) + left * 3, cell.thumbnail.Row(y), cell.thumbnail.Stride());
    }
    const std::string label = MediaTimeLabel(cell.mediaStart);
    const int labelX = left + (kThumbnailWidth - TextWidth(label, kLabelScale)) / 2;
    const int labelY = top + kThumbnailHeight + (kLabelHeight - kGlyphHeight * kLabelScale) / 2;
    DrawText(&sheet, labelX, labelY, label, kLabelScale, kLabelColor);
  }
  return sheet;
}

}  // namespace molvane::render
