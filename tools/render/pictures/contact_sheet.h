// A contact sheet: frames of a run as half-size thumbnails in a grid, each labelled
// with its media start time, so the whole transition reads at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace molvane::render {

constexpr int kSheetColumns = 6;
constexpr int kSheetMaximumCells = 30;
constexpr int kThumbnailWidth = kFrameWidth / 2;
constexpr int kThumbnailHeight = kFrameHeight / 2;
constexpr int kSheetGap = 6;
constexpr int kLabelScale = 2;
constexpr int kLabelHeight = 20;

// Which of `total` frames get a cell: all when they fit, else evenly spaced ones,
// always the first and the last.
std::vector<int> ChooseSheetFrames(int total, int maximumCells);

// "1.040 s": a media time in 100 ns units as seconds with three decimals.
std::string MediaTimeLabel(long long mediaTime);

// Half size by averaging each 2 x 2 block (rounded); top row first. A frame of
// another format is scaled to fit the same kThumbnailWidth x kThumbnailHeight cell,
// centred on black.
Bitmap Thumbnail(const std::uint8_t* frame, const FrameFormat& format = kDefaultFrameFormat);

class ContactSheet {
 public:
  // expectedFrames: how many frames the run will deliver, to choose the cells up front.
  // format: the frames'; maximumCells: the most frames the sheet shows, spread evenly.
  explicit ContactSheet(int expectedFrames, const FrameFormat& format = kDefaultFrameFormat,
                        int maximumCells = kSheetMaximumCells);

  bool Wants(int frameIndex) const;
  void Add(int frameIndex, long long mediaStart, const std::uint8_t* frame);
  int CellCount() const { return static_cast<int>(cells_.size()); }
  Bitmap Compose() const;

  static int WidthFor(int cells);
  static int HeightFor(int cells);

 private:
  struct Cell {
    long long mediaStart;
    Bitmap thumbnail;
  };
  std::vector<int> chosen_;
  FrameFormat format_;
  std::vector<Cell> cells_;
};

}  // namespace molvane::render
