// A small built-in 5 x 7 bitmap font for labels (digits, the lower case and a few signs):
// the same pixels everywhere, no system fonts.
#pragma once

#include <cstdint>
#include <string>

#include "frame.h"

namespace molvane::render {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one blank column between characters

struct Color {
  std::uint8_t blue, green, red;
};

// The glyph's row bits, most significant of the five bits leftmost; null for a
// character the font does not have (drawn as a blank).
const std::uint8_t* GlyphRows(char character);

int TextWidth(const std::string& text, int scale);

// Draws text with its top-left corner at (x, y), every font pixel a scale x scale block;
// whatever falls outside the bitmap is clipped.
void DrawText(Bitmap* bitmap, int x, int y, const std::string& text, int scale, Color color);

}  // namespace molvane::render
