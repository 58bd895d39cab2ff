// The catalogue sheet: its size, each frame upright in its cell, and a font for every name.
#include "catalogue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kinds/molvane_kinds.h"
#include "label_font.h"

namespace molvane::render {
namespace {

#define CATALOGUE_TEST_KIND_NAME(name, value, toolName, summary) toolName,
const char* const kToolNames[] = {MOLVANE_TRANSITION_KINDS(CATALOGUE_TEST_KIND_NAME)};
#undef CATALOGUE_TEST_KIND_NAME

TEST(CatalogueSheet, TheFontDrawsEveryKindsNameAndEveryStep) {
  std::string text;
  for (const char* name : kToolNames) text += name;
  for (int step : kCatalogueSteps) text += std::to_string(step) + "%";
  for (char character : text)
    EXPECT_NE(GlyphRows(character), nullptr) << "the font draws '" << character << "'";
}

TEST(CatalogueSheet, ARowAKindAColumnAStep) {
  const std::vector<std::string> names = {"cut", "fade-through-black"};
  const CatalogueLayout layout = LayOutCatalogue(33, 17, names);
  EXPECT_EQ(layout.labelWidth, TextWidth("fade-through-black", kCatalogueLabelScale) + 2 * kCatalogueGap);
  EXPECT_EQ(layout.Width(), layout.labelWidth + kCatalogueStepCount * (33 + kCatalogueGap));
  EXPECT_EQ(layout.Height(), kCatalogueHeaderHeight + 2 * (17 + kCatalogueGap));
  EXPECT_EQ(layout.CellLeft(4) + 33 + kCatalogueGap, layout.Width());
  EXPECT_EQ(layout.CellTop(1) + 17 + kCatalogueGap, layout.Height());
  // A cell lower than a name leaves the name its height.
  EXPECT_EQ(LayOutCatalogue(2, 1, names).RowHeight(), kGlyphHeight * kCatalogueLabelScale);
}

// Frames come bottom-up with padded rows (and an unused fourth byte in RGB32); a cell
// holds the picture upright, every other cell untouched.
TEST(CatalogueSheet, EachFrameLandsUprightInItsCell) {
  for (int bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    const FrameFormat format = {3, 2, bitCount};
    CatalogueSheet sheet(format, {"cut", "black"});
    const Bitmap before = sheet.Sheet();
    Frame frame(format.FrameBytes(), 0);
    for (std::size_t index = 0; index < frame.size(); ++index) frame[index] = std::uint8_t(1 + index);
    sheet.Add(1, 3, frame.data());
    const CatalogueLayout& layout = sheet.Layout();
    const int bytes = bitCount / 8;
    for (int y = 0; y < layout.Height(); ++y) {
      for (int x = 0; x < layout.Width(); ++x) {
        const int cellX = x - layout.CellLeft(3), cellY = y - layout.CellTop(1);
        const bool inCell = cellX >= 0 && cellX < 3 && cellY >= 0 && cellY < 2;
        for (int channel = 0; channel < 3; ++channel) {
          const std::uint8_t got = sheet.Sheet().Row(y)[x * 3 + channel];
          const std::uint8_t expected =
              inCell ? frame[std::size_t(1 - cellY) * format.Stride() + cellX * bytes + channel]
                     : before.Row(y)[x * 3 + channel];
          ASSERT_EQ(got, expected) << "at " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace molvane::render
