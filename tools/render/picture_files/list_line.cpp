/*
 * Splits one line of a picture list into a path and its optional timing settings. ParseListLine
 * finds where the path ends, by its closing quote or by the first word that looks like a setting,
 * then passes each remaining word to TakeSetting. IsSetting judges just the form of a word, and
 * TakeSetting decides whether the name is known and its value valid. The first bad word ends the
 * parse with a reason, and *parsed may then be partly filled.
 */
#include "list_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kinds.h"
#include "text.h"

namespace molvane::render {
namespace {

bool IsBlank(char character) { return character == ' ' || character == '\t'; }

// "name=value": a word of lower-case letters, then '='.
bool IsSetting(const std::string& word) {
  const std::size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (std::size_t index = 0; index < equals; ++index) {
    if (!std::islower(static_cast<unsigned char>(word[index]))) return false;
  }
  return true;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  *seconds = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.5s" leaves end at the 's' and is
  // refused. It also accepts "inf" and "nan", which isfinite turns away.
  return *end == '\0' && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= kLargestListedSeconds;
}

bool TakeSetting(const std::string& word, PictureTiming* timing, std::string* reason) {
  if (!IsSetting(word)) {
    *reason = "'" + word + "' is not a setting (hold=, kind= or duration=): quote a path that holds spaces";
    return false;
  }
  const std::size_t equals = word.find('=');
  const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
  // A setting already stored by an earlier word on the line is an error, so a later value never
  // silently replaces it.
  const bool again = (name == "hold" && timing->holdSeconds) || (name == "kind" && timing->kind) ||
                     (name == "duration" && timing->durationSeconds);
  if (again) {
    *reason = name + "= is given twice";
    return false;
  }
  if (name == "hold" || name == "duration") {
    double seconds = 0;
    if (!ParseSeconds(value, &seconds)) {
      *reason =
          name + " '" + value + "' is not a number of seconds from 0 to " + Number(kLargestListedSeconds);
      return false;
    }
    (name == "hold" ? timing->holdSeconds : timing->durationSeconds) = seconds;
    return true;
  }
  if (name == "kind") {
    LONG kind = 0;
    if (!KindFromText(Wide(value), &kind)) {
      std::string names;
      for (const KindEntry& entry : kKinds) names += (names.empty() ? "" : ", ") + std::string(entry.name);
      *reason = "kind '" + value + "' is not a kind (" + names + ")";
      return false;
    }
    timing->kind = kind;
    return true;
  }
  *reason = "'" + name + "=' is not a setting (hold=, kind= or duration=): quote a path that holds spaces";
  return false;
}

}  // namespace

bool ParseListLine(const std::string& line, ListLine* parsed, std::string* reason) {
  *parsed = ListLine();
  std::size_t position = 0;
  std::size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  if (first < line.size() && line[first] == '"') {
    const std::size_t closing = line.find('"', first + 1);
    if (closing == std::string::npos) {
      *reason = "the quoted path has no closing quote";
      return false;
    }
    parsed->path = line.substr(first + 1, closing - first - 1);
    if (parsed->path.empty()) {
      *reason = "the quoted path is empty";
      return false;
    }
    position = closing + 1;
    if (position < line.size() && !IsBlank(line[position])) {
      *reason = "the quoted path is followed by '" + line.substr(position) + "', not by a space or a tab";
      return false;
    }
  } else {
    // The path ends before the first blank that a setting follows.
    position = line.size();
    // In "my photos/a.jpg hold=3" the blank at 2 is followed by "photos/a.jpg", which is no
    // setting, so the search goes on to the blank at 15 and the path ends there. An unknown name
    // ends the path too: "beach sea=1.jpg" gives the path "beach", and TakeSetting then refuses
    // "sea=1.jpg" with the advice to quote.
    for (std::size_t blank = line.find_first_of(" \t", first); blank != std::string::npos;
         blank = line.find_first_of(" \t", blank + 1)) {
      std::size_t word = blank;
      while (word < line.size() && IsBlank(line[word])) ++word;
      // For the last word this is npos, and substr then simply takes the rest of the line.
      const std::size_t wordEnd = line.find_first_of(" \t", word);
      if (word < line.size() && IsSetting(line.substr(word, wordEnd - word))) {
        position = blank;
        break;
      }
    }
    // Taken from 0 and not from first, so blanks before an unquoted path stay part of it.
    parsed->path = line.substr(0, position);
  }
  while (position < line.size()) {
    while (position < line.size() && IsBlank(line[position])) ++position;
    if (position == line.size()) break;
    std::size_t end = line.find_first_of(" \t", position);
    if (end == std::string::npos) end = line.size();
    if (!TakeSetting(line.substr(position, end - position), &parsed->timing, reason)) return false;
    position = end;
  }
  return true;
}

}  // namespace molvane::render
