/*
 * Turns the command line into a RenderOptions and works out frame intervals and counts in 100 ns
 * units. ParseOptions makes one pass over the arguments, hands option values to small parsers that
 * report only success or failure, and words the error messages itself. The number parsers check
 * form rather than meaning, so a negative duration or a kind without a name gets through. Checks
 * that need the whole line, such as --fps against --interval, come after the pass, and the default
 * output is filled in last.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "text.h"

namespace molvane::render {
namespace {

struct KindEntry {
  const wchar_t* name;
  LONG kind;
};

constexpr KindEntry kKinds[] = {
    {L"fade-through-black", FadeThroughBlack},
    {L"dissolve", CrossDissolve},
    {L"cut", Cut},
    {L"black", Black},
};
// Only the number of rows is compared: a new kind stops the build until it gets a row, but a row
// entered twice would still pass.
static_assert(std::size(kKinds) == MOLVANE_TRANSITION_KIND_COUNT, "--kind names every kind");

struct FitEntry {
  const wchar_t* name;
  FitMode fit;
};

constexpr FitEntry kFits[] = {
    {L"letterbox", FitMode::Letterbox},
    {L"crop", FitMode::Crop},
    {L"stretch", FitMode::Stretch},
};

// Accepts the text only if wcstod reads it to the end: 0.5 passes, 0.5s stops at the s and fails.
// Sign and range are left to others.
bool ParseSeconds(const std::wstring& text, double* seconds) {
  // On empty text wcstod stops at the terminator at once, which the end test below would take for
  // success.
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  *seconds = std::wcstod(text.c_str(), &end);
  return *end == L'\0';
}

// Tries the names first, matched exactly and with case, then a decimal number. A number needs no
// table row, so 7 gives kind 7.
bool ParseKind(const std::wstring& text, LONG* kind) {
  for (const KindEntry& entry : kKinds) {
    if (text == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  long long number = std::wcstoll(text.c_str(), &end, 10);
  // LONG has 32 bits on Windows, hence the detour through long long: 3000000000 is seen to exceed
  // LONG_MAX and refused instead of wrapping.
  if (*end != L'\0' || errno == ERANGE || number < LONG_MIN || number > LONG_MAX) return false;
  *kind = static_cast<LONG>(number);
  return true;
}

// WIDTHxHEIGHT, two whole numbers; the filter judges the range.
bool ParseSize(const std::wstring& text, LONG* width, LONG* height) {
  const std::size_t separator = text.find_first_of(L"xX");
  if (separator == std::wstring::npos || separator == 0 || separator + 1 == text.size()) return false;
  // Digits only, apart from the first separator: signs, spaces and a second x, as in 1x2x3, are
  // refused, so wcstoll needs no end pointer below.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != separator && !std::iswdigit(text[i])) return false;
  }
  const long long w = std::wcstoll(text.substr(0, separator).c_str(), nullptr, 10);
  const long long h = std::wcstoll(text.substr(separator + 1).c_str(), nullptr, 10);
  // A number too long for wcstoll comes back as LLONG_MAX, so it fails the LONG_MAX test too.
  if (text.size() > 24 || w > LONG_MAX || h > LONG_MAX) return false;
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return true;
}

bool ParseFit(const std::wstring& text, FitMode* fit) {
  for (const FitEntry& entry : kFits) {
    if (text == entry.name) {
      *fit = entry.fit;
      return true;
    }
  }
  return false;
}

}  // namespace

// The defaults are spelled out in this text, not built from the constants, so a changed default
// has to change here too.
const char kUsage[] =
    "usage: molvane-render [FROM TO] [options]\n"
    "Renders a transition between two pictures (PNG, JPEG, BMP, GIF, TIFF) through the\n"
    "Molvane filter in a DirectShow graph. Without FROM and TO, two built-in pictures are used.\n"
    "\n"
    "  --kind KIND        fade-through-black, dissolve (default), cut, black, or a number\n"
    "  --duration SEC     length of the transition in seconds (default 1)\n"
    "  --interval SEC     time between frames in seconds (default 0.04)\n"
    "  --fps RATE         frames a second, in place of --interval (30 and 29.97 exactly)\n"
    "  --size WxH         frame size in pixels, 1 to 8192 a side (default 320x240)\n"
    "  --format FORMAT    rgb24 (default) or rgb32\n"
    "  --percent-steps    move in whole percents; otherwise the smooth blend is asked for\n"
    "                     (steps of 1/1024, a picture dissolving into itself stays itself)\n"
    "  --fit MODE         letterbox (default: whole picture, black bars), crop, stretch\n"
    "  --out FILE.avi     uncompressed AVI in the --format (the default output: transition.avi)\n"
    "  --frames DIR       one PNG a frame, frame-0000.png, ...\n"
    "  --sheet FILE.png   a contact sheet: the frames in a grid, each labelled with its media time\n"
    "  --graph            print the graph: filters, pins, media types, allocator properties\n"
    "  --help             this text\n";

// Gives 100 ns units a frame, rounded to nearest: 333333 for 30 and 333667 for 29.97. Zero marks
// an unusable rate; the negated comparisons also catch NaN, which wcstod accepts.
long long FrameIntervalForRate(double framesPerSecond) {
  if (!(framesPerSecond > 0) || !(framesPerSecond < 1e12)) return 0;
  return static_cast<long long>(std::llround(10000000.0 / framesPerSecond));
}

// Takes the interval in 100 ns units, so nothing is cut to milliseconds: one second at 333333
// holds 30 whole intervals and, with the frame at time zero, 31 frames.
int ExpectedFrameCountForInterval(double durationSeconds, long long interval) {
  constexpr double kLargestDuration = 9.2e11;
  if (!(durationSeconds >= 0 && durationSeconds < kLargestDuration)) return 0;
  if (interval < 10000 || interval > 100000000) return 0;
  const long long frames = static_cast<long long>(durationSeconds * 10000000.0) / interval + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

int ExpectedFrameCount(double durationSeconds, double intervalSeconds) {
  constexpr double kLargestDuration = 9.2e11;  // seconds that still fit in 64 bits of 100 ns
  // The loose limit of 11 keeps NaN and huge positive values out of the conversion; the exact
  // range is tested on the milliseconds, so 10.0005 becomes 10000 and passes.
  if (!(durationSeconds >= 0 && durationSeconds < kLargestDuration) || !(intervalSeconds < 11)) return 0;
  const long long duration = static_cast<long long>(durationSeconds * 10000000.0);
  const long long intervalMilliseconds = static_cast<long long>(intervalSeconds * 1000.0);
  if (intervalMilliseconds < 1 || intervalMilliseconds > 10000) return 0;
  // One second at 0.04 is 10000000 / 400000 + 1 = 26 frames, the last starting exactly at the
  // duration.
  const long long frames = duration / (intervalMilliseconds * 10000) + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

// Null for a number without a name, so test the result before using it as text.
const char* KindName(LONG kind) {
  switch (kind) {
    case FadeThroughBlack:
      return "fade-through-black";
    case CrossDissolve:
      return "dissolve";
    case Cut:
      return "cut";
    case Black:
      return "black";
    default:
      return nullptr;
  }
}

// Resets *options first; after a failure it may hold values read before the bad argument. A
// repeated option overwrites the earlier value.
bool ParseOptions(int count, const wchar_t* const* arguments, RenderOptions* options, std::string* error) {
  *options = RenderOptions();
  std::wstring pictures[2];
  int pictureCount = 0;
  // Kept apart from the values, because an --interval equal to the default would otherwise look as
  // if it had not been given.
  bool givenRate = false, givenInterval = false;
  for (int index = 0; index < count; ++index) {
    const std::wstring argument = arguments[index];
    if (argument == L"--help" || argument == L"-h") {
      // Parsing goes on, so a bad argument after --help still makes the call fail.
      options->showHelp = true;
      continue;
    }
    if (argument == L"--graph") {
      options->printGraph = true;
      continue;
    }
    if (argument == L"--percent-steps") {
      options->percentSteps = true;
      continue;
    }
    const bool takesValue = argument == L"--kind" || argument == L"--duration" || argument == L"--interval" ||
                            argument == L"--fit" || argument == L"--out" || argument == L"--frames" ||
                            argument == L"--sheet" || argument == L"--size" || argument == L"--format" ||
                            argument == L"--fps";
    if (takesValue) {
      if (index + 1 >= count) {
        *error = Utf8(argument) + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: --out --graph names a file --graph. The
      // increment keeps the loop from reading the value again.
      const std::wstring value = arguments[++index];
      if (argument == L"--kind") {
        if (!ParseKind(value, &options->kind)) {
          *error = "--kind '" + Utf8(value) + "' is not fade-through-black, dissolve, cut, black or a number";
          return false;
        }
      } else if (argument == L"--duration" || argument == L"--interval") {
        double* seconds = argument == L"--duration" ? &options->durationSeconds : &options->intervalSeconds;
        if (!ParseSeconds(value, seconds)) {
          *error = Utf8(argument) + " '" + Utf8(value) + "' is not a number of seconds";
          return false;
        }
        if (argument == L"--interval") givenInterval = true;
      } else if (argument == L"--fps") {
        if (!ParseSeconds(value, &options->framesPerSecond)) {
          *error = "--fps '" + Utf8(value) + "' is not a number of frames a second";
          return false;
        }
        givenRate = true;
      } else if (argument == L"--size") {
        if (!ParseSize(value, &options->width, &options->height)) {
          *error = "--size '" + Utf8(value) + "' is not WIDTHxHEIGHT in pixels, such as 1920x1080";
          return false;
        }
      } else if (argument == L"--format") {
        if (value != L"rgb24" && value != L"rgb32") {
          *error = "--format '" + Utf8(value) + "' is not rgb24 or rgb32";
          return false;
        }
        options->bitCount = value == L"rgb32" ? 32 : 24;
      } else if (argument == L"--fit") {
        if (!ParseFit(value, &options->fit)) {
          *error = "--fit '" + Utf8(value) + "' is not letterbox, crop or stretch";
          return false;
        }
      } else if (value.empty()) {
        *error = Utf8(argument) + " needs a non-empty path";
        return false;
      } else if (argument == L"--out") {
        options->outPath = value;
      } else if (argument == L"--frames") {
        options->framesDirectory = value;
      } else {
        options->sheetPath = value;
      }
      continue;
    }
    if (argument.size() > 1 && argument[0] == L'-') {
      *error = "unknown option " + Utf8(argument) + " (see --help)";
      return false;
    }
    if (pictureCount == 2) {
      *error = "too many pictures: '" + Utf8(argument) + "' (give FROM and TO, or none)";
      return false;
    }
    pictures[pictureCount++] = argument;
  }
  if (givenRate && givenInterval) {
    *error = "--fps and --interval both set the time between frames: give one of them";
    return false;
  }
  if (pictureCount == 1) {
    *error = "only one picture given: give FROM and TO, or none for the built-in pair";
    return false;
  }
  options->fromPath = pictures[0];
  options->toPath = pictures[1];
  // --graph is not counted as an output, so on its own it still gets the default file.
  if (options->outPath.empty() && options->framesDirectory.empty() && options->sheetPath.empty()) {
    options->outPath = kDefaultOutPath;
  }
  return true;
}

}  // namespace molvane::render
