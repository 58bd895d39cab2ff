/*
 * Parses the text of a show file into a ShowFile, one "key = value" line at a time. ParseShowFile
 * reduces a line to a name and a value, finds the name in kKeys and calls that row's Take
 * function, which checks the value and either stores it or writes the reason for refusing it.
 * Values gather in a local ShowFile that is moved to the caller only after the last line, so a
 * refused text leaves the caller's object untouched and yields a line number and a message.
 */
#include "show_file.h"

#include <cmath>
#include <iterator>

#include "molvane_kinds.h"
#include "show_values.h"

namespace molvane::show {
namespace {

struct NamedValue {
  const char* name;
  long value;
};

// Takes the accepted text and the value of each kind from the shared list, so a kind added there
// is both read and listed in the error message here.
#define MOLVANE_SHOW_KIND_ROW(name, value, toolName, summary) {toolName, value},
constexpr NamedValue kKinds[] = {MOLVANE_TRANSITION_KINDS(MOLVANE_SHOW_KIND_ROW)};
#undef MOLVANE_SHOW_KIND_ROW

constexpr NamedValue kEasings[] = {{"linear", kEasingLinear},
                                   {"ease-in", kEasingIn},
                                   {"ease-out", kEasingOut},
                                   {"ease-in-out", kEasingInOut}};

constexpr NamedValue kFits[] = {{"letterbox", static_cast<long>(Fit::Letterbox)},
                                {"crop", static_cast<long>(Fit::Crop)},
                                {"stretch", static_cast<long>(Fit::Stretch)}};

constexpr NamedValue kFormats[] = {{"rgb24", 24}, {"rgb32", 32}};

// "a, b or c" of a table's names.
template <std::size_t count>
std::string Choices(const NamedValue (&table)[count]) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) {
    // The separator goes before a name: none for the first, " or " for the last. Two formats give
    // "rgb24 or rgb32"; three fits give "letterbox, crop or stretch".
    text += (index == 0 ? "" : index + 1 == count ? " or " : ", ") + std::string(table[index].name);
  }
  return text;
}

// A name of the table or, when numbers are allowed, one of its values.
template <std::size_t count>
bool ReadNamed(std::string_view text, const NamedValue (&table)[count], bool numbersAllowed, long* value) {
  long number = 0;
  // A number is accepted only if it equals the value of some row, so one outside the table is
  // refused like an unknown name.
  const bool numeric = numbersAllowed && ReadInteger(text, &number);
  for (const NamedValue& entry : table) {
    if (SameName(text, entry.name) || (numeric && number == entry.value)) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// A drive letter and colon are enough, with no separator after them: "C:a.png" counts as absolute
// and is not joined to the folder.
bool IsAbsolute(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Whole thousandths of value, or false when it is not one.
bool WholeThousandths(double value, long* thousandths) {
  const double scaled = value * 1000.0;
  const double whole = std::round(scaled);
  // The tolerance absorbs the binary rounding of decimal fractions: 0.033 scales to about 33 and
  // passes, while 0.0335 scales to about 33.5, half a step from a whole number, and is refused.
  if (std::fabs(scaled - whole) > 1e-6) return false;
  *thousandths = static_cast<long>(whole);
  return true;
}

// What a Take function works on. The views borrow from the arguments of ParseShowFile, so text
// that is to be kept must be copied, as TakePath does.
struct Line {
  std::string_view value;
  std::string_view folder;
  ShowFile* show;
  std::string* message;
};

using Take = bool (*)(const Line& line);

// Returns false so that a Take function can report and leave in one statement. The reason is the
// end of a sentence that ParseShowFile begins with the key and value: fit: "wide" is not
// letterbox, crop or stretch.
bool Refuse(const Line& line, const std::string& why) {
  *line.message = why;
  return false;
}

// The folder is joined as it stands, with no separator added, so it must be empty or end in one,
// as FolderOf returns it. Whether the file exists is not tested.
bool TakePath(const Line& line, std::optional<std::string>* path) {
  if (IsAbsolute(line.value)) {
    *path = std::string(line.value);
  } else {
    *path = std::string(line.folder) + std::string(line.value);
  }
  return true;
}

bool TakeFrom(const Line& line) { return TakePath(line, &line.show->fromPath); }
bool TakeTo(const Line& line) { return TakePath(line, &line.show->toPath); }

bool TakeKind(const Line& line) {
  long kind = 0;
  if (!ReadNamed(line.value, kKinds, true, &kind)) return Refuse(line, "is not a kind: " + Choices(kKinds));
  line.show->kind = kind;
  return true;
}

bool TakeDuration(const Line& line) {
  double seconds = 0;
  if (!ReadNumber(line.value, &seconds) || seconds < 0 || seconds >= kLargestDurationSeconds) {
    return Refuse(line, "is not a duration in seconds, 0 or more");
  }
  line.show->durationSeconds = seconds;
  return true;
}

bool TakeFps(const Line& line) {
  double rate = 0;
  const bool read = ReadNumber(line.value, &rate) && rate > 0;
  // The division runs only for a rate above zero. The limits are then tested on the rounded
  // interval, not on the rate.
  const long long units = read ? std::llround(double(kUnitsPerSecond) / rate) : 0;
  if (!read || units < kSmallestIntervalUnits || units > kLargestIntervalUnits) {
    return Refuse(line, "is not a rate of 0.1 to 1000 frames a second");
  }
  line.show->framesPerSecond = rate;
  line.show->intervalUnits = units;
  return true;
}

bool TakeInterval(const Line& line) {
  double seconds = 0;
  long milliseconds = 0;
  if (!ReadNumber(line.value, &seconds) || !WholeThousandths(seconds, &milliseconds) || milliseconds < 1 ||
      milliseconds > 10000) {
    return Refuse(line, "is not a whole number of milliseconds, 0.001 to 10 s");
  }
  line.show->intervalSeconds = seconds;
  // Computed from the whole milliseconds rather than from the double, so no fraction creeps in:
  // 0.04 s becomes 40 times the units of one millisecond.
  line.show->intervalUnits = static_cast<long long>(milliseconds) * (kUnitsPerSecond / 1000);
  return true;
}

bool TakeSize(const Line& line) {
  long width = 0, height = 0;
  if (!ReadSize(line.value, &width, &height)) {
    return Refuse(line, "is not WIDTHxHEIGHT, each 1 to 8192 pixels");
  }
  line.show->width = width;
  line.show->height = height;
  return true;
}

bool TakeFormat(const Line& line) {
  long bitCount = 0;
  // Names only: a bare 24 or 32 is refused, whereas kinds and easings may also be given as
  // numbers.
  if (!ReadNamed(line.value, kFormats, false, &bitCount)) return Refuse(line, "is not " + Choices(kFormats));
  line.show->bitCount = static_cast<int>(bitCount);
  return true;
}

bool TakeFit(const Line& line) {
  long fit = 0;
  if (!ReadNamed(line.value, kFits, false, &fit)) return Refuse(line, "is not " + Choices(kFits));
  line.show->fit = static_cast<Fit>(fit);
  return true;
}

bool TakeEasing(const Line& line) {
  long curve = 0;
  if (!ReadNamed(line.value, kEasings, true, &curve)) return Refuse(line, "is not " + Choices(kEasings));
  line.show->easing = curve;
  return true;
}

bool TakeSoftness(const Line& line) {
  double fraction = 0;
  long thousandths = 0;
  // 0.25 is stored as 250; 0.2505 falls between two steps and is refused.
  if (!ReadNumber(line.value, &fraction) || !WholeThousandths(fraction, &thousandths) || thousandths < 0 ||
      thousandths > kLargestSoftnessThousandths) {
    return Refuse(line, "is not a softness of 0 to 1 in steps of 0.001");
  }
  line.show->softnessThousandths = thousandths;
  return true;
}

bool TakeSmooth(const Line& line) {
  bool smooth = false;
  if (!ReadSwitch(line.value, &smooth)) return Refuse(line, "is not yes or no");
  line.show->smooth = smooth;
  return true;
}

struct Key {
  const char* name;
  Take take;
};

// A row's index is also its slot in the given array of ParseShowFile. Names are compared exactly,
// so "Size" is an unknown key.
constexpr Key kKeys[] = {
    {"from", TakeFrom},         {"to", TakeTo},
    {"kind", TakeKind},         {"duration", TakeDuration},
    {"fps", TakeFps},           {"interval", TakeInterval},
    {"size", TakeSize},         {"format", TakeFormat},
    {"fit", TakeFit},           {"easing", TakeEasing},
    {"softness", TakeSoftness}, {"smooth", TakeSmooth},
};

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// True when text is well-formed UTF-8 with no NUL and no control character but tab.
bool IsCleanUtf8(std::string_view text) {
  for (std::size_t index = 0; index < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t') return false;
      if (lead == 0x7f) return false;
      ++index;
      continue;
    }
    std::size_t length = 0;
    unsigned long point = 0;
    // The lead byte sets the length and supplies the top bits. 0x80 to 0xC1 and 0xF5 upwards
    // cannot start a character and fall through to the refusal.
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      point = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (index + length > text.size()) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const unsigned char follow = static_cast<unsigned char>(text[index + next]);
      if ((follow & 0xc0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
      // U+00E9.
      point = (point << 6) | (follow & 0x3f);
    }
    // Overlong forms, surrogates and points past the last are not UTF-8.
    const unsigned long smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    if (point < smallest || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) return false;
    index += length;
  }
  return true;
}

}  // namespace

std::string_view FolderOf(std::string_view path) {
  // The separator stays in the result: "shows/a.molvane" gives "shows/", and a bare file name
  // gives an empty view. The view points into path and lives no longer than its text.
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
}

bool ParseShowFile(std::string_view text, std::string_view folder, ShowFile* show, ShowFileError* error) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

  ShowFile parsed;
  bool given[std::size(kKeys)] = {};
  int number = 0;
  const auto fail = [&](const std::string& message) {
    *error = {number, message};
    return false;
  };
  // The bound includes text.size(), so an empty text or the end after a final newline is one more
  // empty line, which is skipped. Setting begin past end then stops the loop.
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(begin, end - begin);
    begin = end + 1;
    ++number;
    // Must come before the UTF-8 check, which refuses a carriage return as a control character;
    // one elsewhere in the line is still refused.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Runs before the comment is cut off, so bad bytes inside a comment are refused too.
    if (!IsCleanUtf8(raw)) return fail("is not UTF-8 text");
    // A comment runs from a # that starts the line or follows a blank: "a#b.png" is a name.
    for (std::size_t hash = raw.find('#'); hash != std::string_view::npos; hash = raw.find('#', hash + 1)) {
      if (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t') {
        raw = raw.substr(0, hash);
        break;
      }
    }
    const std::string_view content = Trimmed(raw);
    if (content.empty()) continue;

    // Only the first equals sign splits the line, so a value may hold more: "from = a=b.png" names
    // the file "a=b.png".
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return fail("is not a line of the form key = value");
    const std::string_view name = Trimmed(content.substr(0, equals));
    const std::string_view value = Trimmed(content.substr(equals + 1));
    std::size_t index = 0;
    while (index < std::size(kKeys) && name != kKeys[index].name) ++index;
    if (index == std::size(kKeys)) return fail("has an unknown key \"" + std::string(name) + "\"");
    // A repeated key is refused even with the same value, before that value is looked at.
    if (given[index]) return fail("gives the key " + std::string(name) + " a second time");
    given[index] = true;
    if (value.empty()) return fail("gives " + std::string(name) + " no value");

    std::string message;
    if (!kKeys[index].take({value, folder, &parsed, &message})) {
      return fail(std::string(name) + ": \"" + std::string(value) + "\" " + message);
    }
    // Tested after every stored line, so the error carries the number of whichever of the two keys
    // came second.
    if (parsed.framesPerSecond && parsed.intervalSeconds) {
      return fail("fps and interval both set the time between frames: give one of them");
    }
  }
  *show = std::move(parsed);
  return true;
}

}  // namespace molvane::show
