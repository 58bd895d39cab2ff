// The catalogue of the transition kinds: a row a kind, its name in the left column and
// its frames at the catalogue's steps across, under a header of the steps' percents.
// Plain C++: the frames come in as the filter gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace molvane::render {

// The progress of each column, in percent of the transition.
constexpr int kCatalogueSteps[] = {0, 25, 50, 75, 100};
constexpr int kCatalogueStepCount = static_cast<int>(sizeof kCatalogueSteps / sizeof kCatalogueSteps[0]);
constexpr int kCatalogueGap = 6;
constexpr int kCatalogueLabelScale = 2;
constexpr int kCatalogueHeaderHeight = 20;

// Where everything goes on a sheet: the cells keep the frames' own size.
struct CatalogueLayout {
  int cellWidth = 0;
  int cellHeight = 0;
  int rows = 0;
  int labelWidth = 0;  // the name column, its gaps included
  int RowHeight() const;
  int Width() const;
  int Height() const;
  int CellLeft(int step) const;
  int CellTop(int row) const;
};

// The layout for cells of the frame size and a row for each name.
CatalogueLayout LayOutCatalogue(int cellWidth, int cellHeight, const std::vector<std::string>& names);

class CatalogueSheet {
 public:
  // The background, the header and the names drawn; the cells black until their frames come.
  CatalogueSheet(const FrameFormat& format, const std::vector<std::string>& names);

  const CatalogueLayout& Layout() const { return layout_; }
  // Draws a frame of the format into its cell: row, the kind's; step, an index of kCatalogueSteps.
  void Add(int row, int step, const std::uint8_t* frame);
  const Bitmap& Sheet() const { return sheet_; }

 private:
  FrameFormat format_;
  CatalogueLayout layout_;
  Bitmap sheet_;
};

}  // namespace molvane::render
