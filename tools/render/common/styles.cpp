/*
 * Translates between easing names and curve values by scanning kEasings; names must match exactly,
 * and an unlisted curve still gets a printable label.
 */
#include "styles.h"

#include "text.h"

namespace molvane::render {

bool EasingFromText(const std::wstring& text, LONG* curve) {
  for (const EasingEntry& entry : kEasings) {
    if (text == Wide(entry.name)) {
      *curve = entry.curve;
      return true;
    }
  }
  return false;
}

std::string EasingLabel(LONG curve) {
  for (const EasingEntry& entry : kEasings) {
    if (entry.curve == curve) return entry.name;
  }
  return "curve " + std::to_string(curve);
}

}  // namespace molvane::render
