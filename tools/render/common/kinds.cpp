/*
 * Looks kinds up by scanning kKinds from the top, by value, by name or by the number's text, and
 * builds the texts the tool prints from the same table. Nothing is cached, so a row added there
 * shows in each lookup and listing.
 */
#include "kinds.h"

#include <algorithm>

#include "text.h"

namespace molvane::render {

const char* KindName(LONG kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return entry.name;
  }
  return nullptr;
}

std::string KindLabel(LONG kind) {
  const char* name = KindName(kind);
  return name != nullptr ? name : "kind " + std::to_string(kind);
}

bool KindFromText(const std::wstring& text, LONG* kind) {
  for (const KindEntry& entry : kKinds) {
    if (text == Wide(entry.name)) {
      *kind = entry.kind;
      return true;
    }
  }
  // A number only for a kind the filter composes: any other renders nothing.
  for (const KindEntry& entry : kKinds) {
    // The typed text is compared with the number's plain decimal form and is never parsed, so "3"
    // can match while "03" or "+3" cannot.
    if (text == std::to_wstring(entry.kind)) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

std::vector<LONG> EveryKind() {
  std::vector<LONG> kinds;
  for (const KindEntry& entry : kKinds) kinds.push_back(entry.kind);
  return kinds;
}

std::string KindValueRanges() {
  std::vector<LONG> values = EveryKind();
  std::sort(values.begin(), values.end());
  std::string text;
  for (std::size_t first = 0; first < values.size();) {
    // Values 0, 1, 2, 3, 256 first give the run 0 to 3, then 256 alone.
    std::size_t last = first;
    while (last + 1 < values.size() && values[last + 1] == values[last] + 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(values[first]);
    // A run of two reads "4, 5"; from three on it reads "4 to 6".
    if (last > first) text += (last == first + 1 ? ", " : " to ") + std::to_string(values[last]);
    first = last + 1;
  }
  return text;
}

std::string KindCatalogue() {
  std::size_t nameWidth = 0;
  for (const KindEntry& entry : kKinds) nameWidth = std::max(nameWidth, std::string(entry.name).size());
  std::string text;
  for (const KindEntry& entry : kKinds) {
    std::string value = std::to_string(entry.kind);
    std::string name = entry.name;
    value.insert(0, value.size() < 3 ? 3 - value.size() : 0, ' ');
    name.resize(nameWidth, ' ');
    text += value + "  " + name + "  " + entry.summary + "\n";
  }
  return text;
}

}  // namespace molvane::render
