/*
 * Labels are drawn from a constant glyph table straight into a 24-bit bitmap, with nothing kept
 * between calls. DrawText fetches each character's rows through GlyphRows and turns every set bit
 * into a filled square. TextWidth counts with the same advance, so a caller can work out the space
 * a label takes before drawing it.
 */
#include "label_font.h"

namespace molvane::render {
namespace {

struct Glyph {
  char character;
  std::uint8_t rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
};

}  // namespace

const std::uint8_t* GlyphRows(char character) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.character == character) return glyph.rows;
  }
  return nullptr;
}

int TextWidth(const std::string& text, int scale) {
  // Without this, an empty text would come out as -scale.
  if (text.empty()) return 0;
  // The blank column after the last character is not counted: 7 characters at scale 2 take (7 * 6
  // - 1) * 2 = 82 pixels.
  return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

void DrawText(Bitmap* bitmap, int x, int y, const std::string& text, int scale, Color color) {
  for (std::size_t index = 0; index < text.size(); ++index) {
    const std::uint8_t* rows = GlyphRows(text[index]);
    // A space has no glyph either: its cell keeps the background, and the next character still
    // moves on, since left follows from index.
    if (rows == nullptr) continue;
    const int left = x + static_cast<int>(index) * kGlyphAdvance * scale;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Column 0 tests bit 4 and column 4 tests bit 0.
        if ((rows[row] & (0x10 >> column)) == 0) continue;
        for (int dy = 0; dy < scale; ++dy) {
          const int py = y + row * scale + dy;
          // Clipping is per pixel, so a glyph across an edge is drawn in part and no write leaves
          // the pixel buffer.
          if (py < 0 || py >= bitmap->height) continue;
          for (int dx = 0; dx < scale; ++dx) {
            const int px = left + column * scale + dx;
            if (px < 0 || px >= bitmap->width) continue;
            std::uint8_t* pixel = bitmap->Row(py) + px * 3;
            pixel[0] = color.blue;
            pixel[1] = color.green;
            pixel[2] = color.red;
          }
        }
      }
    }
  }
}

}  // namespace molvane::render
