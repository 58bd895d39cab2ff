#include "options.h"

#include <climits>
#include <cmath>
#include <cstdio>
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

// A whole number of milliseconds when within a millionth of one; not-a-number and the
// infinities pass, for the filter to refuse.
bool WholeMilliseconds(double seconds) {
  const double milliseconds = seconds * 1000.0;
  return !std::isfinite(milliseconds) || std::fabs(milliseconds - std::round(milliseconds)) < 1e-6;
}

bool EndsWith(const std::wstring& path, const wchar_t* extension) {
  const std::size_t length = std::wcslen(extension);
  if (path.size() <= length) return false;
  for (std::size_t index = 0; index < length; ++index) {
    if (std::towlower(path[path.size() - length + index]) != extension[index]) return false;
  }
  return true;
}

bool ParseSeconds(const std::wstring& text, double* seconds) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  *seconds = std::wcstod(text.c_str(), &end);
  return *end == L'\0';
}

std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool ParseKind(const std::wstring& text, LONG* kind) {
  for (const KindEntry& entry : kKinds) {
    if (text == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  // A number only for a kind the filter composes: any other renders nothing.
  for (const KindEntry& entry : kKinds) {
    if (text == std::to_wstring(entry.kind)) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

bool ParseQuality(const std::wstring& text, int* quality) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  const long value = std::wcstol(text.c_str(), &end, 10);
  if (*end != L'\0' || value < 1 || value > 100) return false;
  *quality = static_cast<int>(value);
  return true;
}

// "dissolve,fade-through-black": each name or number in turn; false with the one refused in *refused.
bool ParseKinds(const std::wstring& text, std::vector<LONG>* kinds, std::wstring* refused) {
  kinds->clear();
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(L',', begin);
    const std::wstring item =
        text.substr(begin, comma == std::wstring::npos ? std::wstring::npos : comma - begin);
    LONG kind = 0;
    if (!ParseKind(item, &kind)) {
      *refused = item;
      return false;
    }
    kinds->push_back(kind);
    if (comma == std::wstring::npos) return true;
    begin = comma + 1;
  }
}

// WIDTHxHEIGHT, two whole numbers; the filter judges the range.
bool ParseSize(const std::wstring& text, LONG* width, LONG* height) {
  const std::size_t separator = text.find_first_of(L"xX");
  if (separator == std::wstring::npos || separator == 0 || separator + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != separator && !std::iswdigit(text[i])) return false;
  }
  const long long w = std::wcstoll(text.substr(0, separator).c_str(), nullptr, 10);
  const long long h = std::wcstoll(text.substr(separator + 1).c_str(), nullptr, 10);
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

const char kUsage[] =
    "usage: molvane-render [FROM TO] [options]\n"
    "       molvane-render PICTURE PICTURE PICTURE... [--hold SEC] [options]\n"
    "Renders a transition between two pictures (PNG, JPEG, BMP, GIF, TIFF) through the\n"
    "Molvane filter in a DirectShow graph. Without FROM and TO, two built-in pictures are used.\n"
    "Three or more pictures, a folder, a --list or --hold make a slideshow in one video: each\n"
    "picture held, then a transition into the next. A folder gives its pictures in name order.\n"
    "\n"
    "  --kind KIND[,KIND...]  fade-through-black, dissolve (default), cut, black, or 0 to 3;\n"
    "                     a slideshow takes the kinds of a list in turn\n"
    "  --duration SEC     length of each transition in seconds (default 1)\n"
    "  --hold SEC         a slideshow's time on each picture in seconds (default 2)\n"
    "  --list FILE        pictures named in FILE, one path a line (relative to FILE's folder)\n"
    "  --interval SEC     time between frames, whole milliseconds from 0.001 to 10 s (default 0.04)\n"
    "  --fps RATE         frames a second, in place of --interval (30 and 29.97 exactly)\n"
    "  --size WxH         frame size in pixels, 1 to 8192 a side (default 320x240)\n"
    "  --format FORMAT    the frames' pixels: rgb24 (default) or rgb32\n"
    "  --percent-steps    move in whole percents; otherwise the smooth blend is asked for\n"
    "                     (steps of 1/1024, a picture dissolving into itself stays itself)\n"
    "  --start SEC        render from this media time on (default 0)\n"
    "  --stop SEC         render up to this media time (default: the duration)\n"
    "  --fit MODE         letterbox (default: whole picture, black bars), crop, stretch\n"
    "  --out FILE.avi     the video (the default output: transition.avi)\n"
    "  --codec CODEC      mjpeg (default: Motion-JPEG) or uncompressed (the frames in\n"
    "                     --format); rgb24 is uncompressed for --format rgb24 only\n"
    "  --quality Q        JPEG quality of an mjpeg video, 1 to 100 (default 90)\n"
    "  --frames DIR       one PNG a frame, frame-0000.png, ...\n"
    "  --overwrite        let --frames replace the frame files already in DIR\n"
    "  --sheet FILE.png   a contact sheet: the frames in a grid, each labelled with its media time\n"
    "  --graph            print the graph: filters, pins, media types, allocator properties\n"
    "  --help             this text\n";

long long FrameIntervalForRate(double framesPerSecond) {
  if (!(framesPerSecond > 0) || !(framesPerSecond < 1e12)) return 0;
  return static_cast<long long>(std::llround(10000000.0 / framesPerSecond));
}

namespace {

constexpr double kLargestSeconds = 9.2e11;  // seconds that still fit in 64 bits of 100 ns

// Frames of media starts from 0 to durationUnits, one an interval in 100 ns units; 0 for
// values the filter refuses.
int FramesWithinUnits(long long durationUnits, long long interval) {
  if (durationUnits < 0 || interval < 10000 || interval > 100000000) return 0;
  const long long frames = durationUnits / interval + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

// The same for --interval SECONDS, in the whole milliseconds the filter takes of it.
int FramesWithin(long long durationUnits, double intervalSeconds) {
  if (!(intervalSeconds < 11)) return 0;
  const long long intervalMilliseconds =
      static_cast<long long>(FilterIntervalSeconds(intervalSeconds) * 1000.0);
  if (intervalMilliseconds < 1 || intervalMilliseconds > 10000) return 0;
  const long long frames = durationUnits / (intervalMilliseconds * 10000) + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
}

bool Representable(double seconds) { return seconds >= 0 && seconds < kLargestSeconds; }

}  // namespace

int ExpectedFrameCount(double durationSeconds, double intervalSeconds) {
  if (!Representable(durationSeconds)) return 0;
  return FramesWithin(static_cast<long long>(durationSeconds * 10000000.0), intervalSeconds);
}

int ExpectedFrameCount(double startSeconds, double stopSeconds, double intervalSeconds) {
  if (!Representable(startSeconds) || !Representable(stopSeconds)) return 0;
  return FramesWithin(
      static_cast<long long>(stopSeconds * 10000000.0) - static_cast<long long>(startSeconds * 10000000.0),
      intervalSeconds);
}

long long FrameIntervalUnits(const RenderOptions& options) {
  if (options.framesPerSecond != 0) return FrameIntervalForRate(options.framesPerSecond);
  return static_cast<long long>(FilterIntervalSeconds(options.intervalSeconds) * 1000.0) * 10000;
}

int ExpectedFrameCountForInterval(double startSeconds, double stopSeconds, long long interval) {
  if (!Representable(startSeconds) || !Representable(stopSeconds)) return 0;
  return FramesWithinUnits(
      static_cast<long long>(stopSeconds * 10000000.0) - static_cast<long long>(startSeconds * 10000000.0),
      interval);
}

double FilterIntervalSeconds(double seconds) {
  return std::isfinite(seconds) ? (std::floor(seconds * 1000.0 + 1e-6) + 0.5) / 1000.0 : seconds;
}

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

bool ParseOptions(int count, const wchar_t* const* arguments, RenderOptions* options, std::string* error) {
  *options = RenderOptions();
  bool stopGiven = false, startGiven = false;
  bool givenRate = false, givenInterval = false;
  bool codecNamedRgb24 = false;  // the older name of uncompressed, which says its format
  for (int index = 0; index < count; ++index) {
    const std::wstring argument = arguments[index];
    if (argument == L"--help" || argument == L"-h") {
      options->showHelp = true;
      continue;
    }
    if (argument == L"--graph" || argument == L"--overwrite") {
      (argument == L"--graph" ? options->printGraph : options->overwrite) = true;
      continue;
    }
    if (argument == L"--percent-steps") {
      options->percentSteps = true;
      continue;
    }
    const bool takesValue = argument == L"--kind" || argument == L"--duration" || argument == L"--interval" ||
                            argument == L"--start" || argument == L"--stop" || argument == L"--fit" ||
                            argument == L"--out" || argument == L"--frames" || argument == L"--sheet" ||
                            argument == L"--hold" || argument == L"--list" || argument == L"--codec" ||
                            argument == L"--quality" || argument == L"--size" || argument == L"--format" ||
                            argument == L"--fps";
    if (takesValue) {
      if (index + 1 >= count) {
        *error = Utf8(argument) + " needs a value";
        return false;
      }
      const std::wstring value = arguments[++index];
      if (argument == L"--kind") {
        std::wstring refused;
        if (!ParseKinds(value, &options->kinds, &refused)) {
          *error = "--kind '" + Utf8(refused) + "' is not fade-through-black, dissolve, cut, black or 0 to 3";
          return false;
        }
      } else if (argument == L"--codec") {
        if (value != L"mjpeg" && value != L"uncompressed" && value != L"rgb24") {
          *error = "--codec '" + Utf8(value) + "' is not mjpeg or uncompressed";
          return false;
        }
        options->codec = value == L"mjpeg" ? VideoCodec::Mjpeg : VideoCodec::Uncompressed;
        codecNamedRgb24 = value == L"rgb24";
      } else if (argument == L"--quality") {
        if (!ParseQuality(value, &options->quality)) {
          *error = "--quality '" + Utf8(value) + "' is not a whole number from 1 to 100";
          return false;
        }
      } else if (argument == L"--duration" || argument == L"--interval" || argument == L"--start" ||
                 argument == L"--stop" || argument == L"--hold") {
        double* seconds = argument == L"--duration"   ? &options->durationSeconds
                          : argument == L"--interval" ? &options->intervalSeconds
                          : argument == L"--start"    ? &options->startSeconds
                          : argument == L"--stop"     ? &options->stopSeconds
                                                      : &options->holdSeconds;
        stopGiven = stopGiven || argument == L"--stop";
        startGiven = startGiven || argument == L"--start";
        if (argument == L"--hold") options->holdGiven = true;
        if (!ParseSeconds(value, seconds)) {
          *error = Utf8(argument) + " '" + Utf8(value) + "' is not a number of seconds";
          return false;
        }
        if (argument == L"--interval" && !WholeMilliseconds(*seconds)) {
          *error = "--interval '" + Utf8(value) + "' is not a whole number of milliseconds (0.001 to 10 s)";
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
      } else if (argument == L"--list") {
        options->sources.push_back({value, true});
      } else if (argument == L"--out") {
        if (!EndsWith(value, L".avi")) {
          *error = "--out '" + Utf8(value) + "' does not end in .avi: the video is an AVI file";
          return false;
        }
        options->outPath = value;
      } else if (argument == L"--frames") {
        options->framesDirectory = value;
      } else {
        if (!EndsWith(value, L".png")) {
          *error = "--sheet '" + Utf8(value) + "' does not end in .png: the contact sheet is a PNG file";
          return false;
        }
        options->sheetPath = value;
      }
      continue;
    }
    if (argument.size() > 1 && argument[0] == L'-') {
      *error = "unknown option " + Utf8(argument) + " (see --help)";
      return false;
    }
    options->sources.push_back({argument, false});
  }
  if (options->kinds.empty()) options->kinds.push_back(kDefaultKind);
  options->kind = options->kinds.front();
  if (options->sources.size() == 2 && !options->sources[0].isList && !options->sources[1].isList) {
    options->fromPath = options->sources[0].path;
    options->toPath = options->sources[1].path;
  }
  if (!stopGiven) options->stopSeconds = options->durationSeconds;
  if (codecNamedRgb24 && options->bitCount == 32) {
    *error = "--codec rgb24 writes RGB24 frames, not the --format rgb32 ones: use --codec uncompressed";
    return false;
  }
  if (givenRate && givenInterval) {
    *error = "--fps and --interval both set the time between frames: give one of them";
    return false;
  }
  // A range outside the transition, or backwards, is refused before anything runs.
  if ((startGiven || stopGiven) &&
      !(options->startSeconds >= 0 && options->startSeconds <= options->stopSeconds &&
        options->stopSeconds <= options->durationSeconds)) {
    *error = "--start " + Seconds(options->startSeconds) + " and --stop " + Seconds(options->stopSeconds) +
             " must satisfy 0 <= start <= stop <= the duration (" + Seconds(options->durationSeconds) + " s)";
    return false;
  }
  // A range is of one transition: a slideshow has no such timeline.
  if ((startGiven || stopGiven) && (options->holdGiven || options->sources.size() > 2)) {
    *error = "--start and --stop render part of one transition, not of a slideshow";
    return false;
  }
  if (options->outPath.empty() && options->framesDirectory.empty() && options->sheetPath.empty()) {
    options->outPath = kDefaultOutPath;
  }
  return true;
}

}  // namespace molvane::render
