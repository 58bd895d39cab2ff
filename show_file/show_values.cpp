/*
 * Turns the text of one value into a number, a size or a yes/no, and compares names without regard
 * to ASCII case. Each reader answers with its return value and writes through its pointers only
 * after the whole text has passed, so a caller's variables keep their old values on failure. The
 * size reader rests on the integer reader and the switch reader on the name comparison.
 */
#include "show_values.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

namespace molvane::show {

bool ReadNumber(std::string_view text, double* number) {
  if (text.empty() || text.front() == '+') return false;
  double value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also takes "inf" and "nan", which isfinite refuses. The end check refuses "2s",
  // where reading stops after the 2.
  if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  *number = value;
  return true;
}

bool ReadInteger(std::string_view text, long* number) {
  long value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size()) return false;
  *number = value;
  return true;
}

bool ReadSize(std::string_view text, long* width, long* height) {
  // The split is at the first x, so "1280x720x2" leaves "720x2" as the height and fails the digit
  // check.
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return false;
  long w = 0, h = 0;
  const std::string_view wText = text.substr(0, cross), hText = text.substr(cross + 1);
  // Digits only: no sign, no spaces inside.
  for (std::string_view part : {wText, hText}) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  if (!ReadInteger(wText, &w) || !ReadInteger(hText, &h)) return false;
  if (w < kSmallestSide || w > kLargestSide || h < kSmallestSide || h > kLargestSide) return false;
  *width = w;
  *height = h;
  return true;
}

bool SameName(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    char character = text[index];
    // Only text is lowered, so name must be given in lower case: "YES" matches "yes", but nothing
    // matches a name of "YES".
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    if (character != name[index]) return false;
  }
  return true;
}

bool ReadSwitch(std::string_view text, bool* value) {
  struct Word {
    std::string_view name;
    bool value;
  };
  constexpr Word kWords[] = {{"yes", true}, {"true", true},   {"on", true},   {"1", true},
                             {"no", false}, {"false", false}, {"off", false}, {"0", false}};
  for (const Word& word : kWords) {
    if (SameName(text, word.name)) {
      *value = word.value;
      return true;
    }
  }
  return false;
}

}  // namespace molvane::show
