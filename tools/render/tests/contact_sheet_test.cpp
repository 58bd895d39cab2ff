// The contact sheet: which frames, where, how big, and the label under each.
#include "contact_sheet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "label_font.h"

namespace molvane::render {
namespace {

// A frame of one colour per frame index, so each cell can be recognised.
Frame Uniform(std::uint8_t value) { return Frame(kFrameBytes, value); }

// With more frames than cells, the choice runs from the first frame to the last: 9 frames in 5
// cells means a step of (9 - 1) / (5 - 1) = 2.
TEST(ContactSheet, ChoosesAllFramesOrEvenlySpacedOnes) {
  EXPECT_EQ(ChooseSheetFrames(3, 30), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ChooseSheetFrames(0, 30).empty());
  // A single cell has no spacing to work out, so it takes the first frame.
  EXPECT_EQ(ChooseSheetFrames(9, 1), (std::vector<int>{0}));
  EXPECT_EQ(ChooseSheetFrames(9, 5), (std::vector<int>{0, 2, 4, 6, 8}));
  // 1000 / 29 is not a whole step, so rounding must still end on frame 1000 and never repeat a
  // frame.
  const std::vector<int> many = ChooseSheetFrames(1001, 30);
  ASSERT_EQ(many.size(), 30u);
  EXPECT_EQ(many.front(), 0);
  EXPECT_EQ(many.back(), 1000);
  for (std::size_t index = 1; index < many.size(); ++index) EXPECT_GT(many[index], many[index - 1]);
}

TEST(ContactSheet, LabelsAreMediaTimesInSeconds) {
  EXPECT_EQ(MediaTimeLabel(0), "0.000 s");
  // Media times count 100 ns units: 400000 of them are 0.04 s.
  EXPECT_EQ(MediaTimeLabel(400000), "0.040 s");
  EXPECT_EQ(MediaTimeLabel(10400000), "1.040 s");
  // The whole seconds are 0 here, so the sign has to survive on its own.
  EXPECT_EQ(MediaTimeLabel(-400000), "-0.040 s");
  // 123.456789 s is rounded to the nearest millisecond, not cut to 123.456.
  EXPECT_EQ(MediaTimeLabel(1234567890), "123.457 s");
  for (char character : MediaTimeLabel(-1234567890)) {
    if (character != ' ') {
      EXPECT_NE(GlyphRows(character), nullptr) << "the font draws '" << character << "'";
    }
  }
}

TEST(ContactSheet, ThumbnailsAverageTwoByTwoAndStandUpright) {
  Frame frame(kFrameBytes, 0);
  // Frame rows are bottom-up: the last two rows in memory are the picture's top two.
  std::uint8_t* top = frame.data() + std::size_t(kFrameHeight - 1) * kFrameStride;
  // One picture row further down is one stride earlier in memory.
  std::uint8_t* second = top - kFrameStride;
  top[0] = 100;     // blue of (0, 0)
  top[3] = 101;     // blue of (1, 0)
  second[0] = 102;  // blue of (0, 1)
  second[3] = 104;  // blue of (1, 1)
  const Bitmap thumbnail = Thumbnail(frame.data());
  EXPECT_EQ(thumbnail.width, kThumbnailWidth);
  EXPECT_EQ(thumbnail.height, kThumbnailHeight);
  // The sum is 407, and the added 2 rounds to nearest: 409 / 4 gives 102, where plain division
  // gives 101.
  EXPECT_EQ(thumbnail.Row(0)[0], (100 + 101 + 102 + 104 + 2) / 4);
  // The marked pixels must not turn up in the bottom row, as they would if the thumbnail kept the
  // frame's row order.
  EXPECT_EQ(thumbnail.Row(kThumbnailHeight - 1)[0], 0);
}

TEST(ContactSheet, GridOfLabelledThumbnails) {
  constexpr int kFrames = 26;  // one second at 40 ms
  ContactSheet sheet(kFrames);
  for (int index = 0; index < kFrames; ++index) {
    // The largest value is 25 * 9 = 225, so each frame's grey fits a byte and differs from the
    // others.
    const Frame frame = Uniform(static_cast<std::uint8_t>(index * 9));
    sheet.Add(index, index * 400000LL, frame.data());
  }
  const Bitmap composed = sheet.Compose();
  // Rounded up, so that a partly filled last row still gets its full height.
  const int rows = (kFrames + kSheetColumns - 1) / kSheetColumns;
  EXPECT_EQ(composed.width, kSheetColumns * (kThumbnailWidth + kSheetGap) + kSheetGap);
  EXPECT_EQ(composed.height, rows * (kThumbnailHeight + kLabelHeight + kSheetGap) + kSheetGap);

  for (int index : {0, 7, 25}) {
    const int left = kSheetGap + (index % kSheetColumns) * (kThumbnailWidth + kSheetGap);
    const int top = kSheetGap + (index / kSheetColumns) * (kThumbnailHeight + kLabelHeight + kSheetGap);
    // Averaging four equal pixels changes nothing, so the cell's centre keeps the frame's exact
    // value, 63 for frame 7.
    EXPECT_EQ(composed.Row(top + kThumbnailHeight / 2)[(left + kThumbnailWidth / 2) * 3], index * 9) << index;

    // The label strip holds exactly the label drawn on the background.
    const std::string label = MediaTimeLabel(index * 400000LL);
    Bitmap expected(kThumbnailWidth, kLabelHeight), actual(kThumbnailWidth, kLabelHeight);
    for (int y = 0; y < kLabelHeight; ++y) {
      std::memcpy(actual.Row(y), composed.Row(top + kThumbnailHeight + y) + left * 3, actual.Stride());
      // The sheet's last row lies in the gap below the cells, so it supplies plain background
      // without naming its colour here.
      std::memcpy(expected.Row(y), composed.Row(composed.height - 1), expected.Stride());
    }
    DrawText(&expected, (kThumbnailWidth - TextWidth(label, kLabelScale)) / 2,
             (kLabelHeight - kGlyphHeight * kLabelScale) / 2, label, kLabelScale, {235, 235, 235});
    EXPECT_EQ(actual.pixels, expected.pixels) << "label " << label;
  }
}

TEST(ContactSheet, KeepsOnlyTheChosenFrames) {
  ContactSheet sheet(100);
  const Frame frame = Uniform(1);
  // Every frame is offered, and the sheet itself drops those it did not choose. The equal times
  // show that the choice goes by index.
  for (int index = 0; index < 100; ++index) sheet.Add(index, 0, frame.data());
  EXPECT_EQ(sheet.CellCount(), kSheetMaximumCells);
  EXPECT_TRUE(sheet.Wants(0));
  EXPECT_TRUE(sheet.Wants(99));
}

}  // namespace
}  // namespace molvane::render
