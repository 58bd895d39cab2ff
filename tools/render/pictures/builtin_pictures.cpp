/*
 * Computes two pictures pixel by pixel from fixed formulas and turns them into frames. Each is
 * painted background first, then its disc, then its letter on top, always at the default frame
 * size. BuiltinPictures converts them directly for the default format and fits them for any other.
 */
#include "builtin_pictures.h"

#include "label_font.h"

namespace molvane::render {
namespace {

constexpr int kLetterScale = 12;

// A linear step from one value to the other, in signed ints so that it can also fall: Blend(120,
// 40, 85, 170) is 120 - 80 * 85 / 170 = 80. length must not be zero.
std::uint8_t Blend(int from, int to, int position, int length) {
  return static_cast<std::uint8_t>(from + (to - from) * position / length);
}

// Nothing is clipped, so x and y must lie inside the bitmap.
void PutPixel(Bitmap* bitmap, int x, int y, Color color) {
  std::uint8_t* pixel = bitmap->Row(y) + x * 3;
  pixel[0] = color.blue;
  pixel[1] = color.green;
  pixel[2] = color.red;
}

void DrawLetter(Bitmap* bitmap, char letter) {
  const std::string text(1, letter);
  const int x = (kFrameWidth - TextWidth(text, kLetterScale)) / 2;
  const int y = (kFrameHeight - kGlyphHeight * kLetterScale) / 2;
  // The shadow goes first, so that the white letter covers all but its offset edge.
  DrawText(bitmap, x + 3, y + 3, text, kLetterScale, {0, 0, 0});  // shadow
  DrawText(bitmap, x, y, text, kLetterScale, {255, 255, 255});
}

}  // namespace

Bitmap BuiltinFromPicture() {
  Bitmap picture(kFrameWidth, kFrameHeight);
  const int horizon = 170;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      Color color;
      if (y < horizon) {  // sky from violet to orange
        color = {Blend(120, 40, y, horizon), Blend(40, 140, y, horizon), Blend(90, 250, y, horizon)};
      } else {  // dark ground
        color = {Blend(30, 10, y - horizon, kFrameHeight - horizon), 40, 60};
      }
      const int dx = x - 240, dy = y - 150;
      // Squared distances avoid a root; the y test lets the horizon cut off the disc, whose lowest
      // rows would reach 185.
      if (y < horizon && dx * dx + dy * dy < 36 * 36) color = {80, 230, 255};  // the sun
      PutPixel(&picture, x, y, color);
    }
  }
  DrawLetter(&picture, 'A');
  return picture;
}

Bitmap BuiltinToPicture() {
  Bitmap picture(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      Color color = {Blend(90, 200, y, kFrameHeight), Blend(30, 110, y, kFrameHeight), 20};
      // Bands 16 pixels wide, moving 3 pixels left with each row down: at y = 121, x = 0 gives 363
      // / 16 = 22, a stripe, and x = 5 gives 23, none.
      const bool stripe = y > 120 && ((x + 3 * y) / 16) % 2 == 0;
      // Green is below 110 here, so adding 40 cannot overflow the byte.
      if (stripe) color.green = static_cast<std::uint8_t>(color.green + 40);
      const int dx = x - 70, dy = y - 60;
      if (dx * dx + dy * dy < 26 * 26) color = {235, 240, 240};  // the moon
      PutPixel(&picture, x, y, color);
    }
  }
  DrawLetter(&picture, 'B');
  return picture;
}

std::vector<Frame> BuiltinPictures(FitMode fit, const FrameFormat& format) {
  std::vector<Frame> pictures;
  for (const Bitmap& picture : {BuiltinFromPicture(), BuiltinToPicture()}) {
    pictures.push_back(format.IsDefault() ? FrameFromBitmap(picture) : FitBitmap(picture, fit, format));
  }
  return pictures;
}

}  // namespace molvane::render
