/*
 * Lays out and paints a grid of frames with a name beside each row and a percentage above each
 * column. LayOutCatalogue measures the names once, and both the constructor and Add take their
 * positions from that one layout, so labels and frames line up. The constructor paints everything
 * but the frames; Add then fills cells in any order.
 */
#include "catalogue_sheet.h"

#include <algorithm>
#include <cstring>

#include "label_font.h"

namespace molvane::render {
namespace {

constexpr Color kBackground = {32, 32, 32};
constexpr Color kLabelColor = {235, 235, 235};
constexpr int kLabelHeight = kGlyphHeight * kCatalogueLabelScale;

// Walks the pixels as one run of blue, green, red triples, so the buffer's size must be a multiple
// of three.
void Fill(Bitmap* bitmap, Color color) {
  for (std::size_t index = 0; index < bitmap->pixels.size(); index += 3) {
    bitmap->pixels[index] = color.blue;
    bitmap->pixels[index + 1] = color.green;
    bitmap->pixels[index + 2] = color.red;
  }
}

}  // namespace

// A cell lower than the lettering still gets a row high enough for its name.
int CatalogueLayout::RowHeight() const { return std::max(cellHeight, kLabelHeight); }

// A gap follows each column, the last one included: with cells 160 wide the five columns take 5 *
// 166 = 830 beyond the names.
int CatalogueLayout::Width() const { return labelWidth + kCatalogueStepCount * (cellWidth + kCatalogueGap); }

int CatalogueLayout::Height() const { return kCatalogueHeaderHeight + rows * (RowHeight() + kCatalogueGap); }

int CatalogueLayout::CellLeft(int step) const { return labelWidth + step * (cellWidth + kCatalogueGap); }

int CatalogueLayout::CellTop(int row) const {
  return kCatalogueHeaderHeight + row * (RowHeight() + kCatalogueGap);
}

CatalogueLayout LayOutCatalogue(int cellWidth, int cellHeight, const std::vector<std::string>& names) {
  CatalogueLayout layout;
  layout.cellWidth = cellWidth;
  layout.cellHeight = cellHeight;
  layout.rows = static_cast<int>(names.size());
  int widest = 0;
  for (const std::string& name : names) widest = std::max(widest, TextWidth(name, kCatalogueLabelScale));
  // One gap on each side of the longest name; the names are drawn starting at the first.
  layout.labelWidth = widest + 2 * kCatalogueGap;
  return layout;
}

// Cells are as large as the format's frames, which is what lets Add copy rows without scaling.
CatalogueSheet::CatalogueSheet(const FrameFormat& format, const std::vector<std::string>& names)
    : format_(format), layout_(LayOutCatalogue(format.width, format.height, names)) {
  sheet_ = Bitmap(layout_.Width(), layout_.Height());
  Fill(&sheet_, kBackground);
  const int headerTop = (kCatalogueHeaderHeight - kLabelHeight) / 2;
  for (int step = 0; step < kCatalogueStepCount; ++step) {
    const std::string label = std::to_string(kCatalogueSteps[step]) + "%";
    const int left =
        layout_.CellLeft(step) + (layout_.cellWidth - TextWidth(label, kCatalogueLabelScale)) / 2;
    DrawText(&sheet_, left, headerTop, label, kCatalogueLabelScale, kLabelColor);
  }
  for (int row = 0; row < layout_.rows; ++row) {
    // The name is centred on the row's height, while cells start at the row's top.
    const int top = layout_.CellTop(row) + (layout_.RowHeight() - kLabelHeight) / 2;
    DrawText(&sheet_, kCatalogueGap, top, names[row], kCatalogueLabelScale, kLabelColor);
    for (int step = 0; step < kCatalogueStepCount; ++step) {
      for (int y = 0; y < layout_.cellHeight; ++y) {
        std::memset(sheet_.Row(layout_.CellTop(row) + y) + layout_.CellLeft(step) * 3, 0,
                    std::size_t(layout_.cellWidth) * 3);
      }
    }
  }
}

// Neither row nor step is checked: both must lie within the layout. The frame must be in the
// constructor's format, since its size decides how much is copied; a second call for a cell
// replaces the first.
void CatalogueSheet::Add(int row, int step, const std::uint8_t* frame) {
  const Bitmap cell = BitmapFromFrame(frame, format_);
  for (int y = 0; y < cell.height; ++y) {
    std::memcpy(sheet_.Row(layout_.CellTop(row) + y) + layout_.CellLeft(step) * 3, cell.Row(y),
                std::size_t(cell.Stride()));
  }
}

}  // namespace molvane::render
