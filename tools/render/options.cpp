#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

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

struct FitEntry {
  const wchar_t* name;
  FitMode fit;
};

constexpr FitEntry kFits[] = {
    {L"letterbox", FitMode::Letterbox},
    {L"crop", FitMode::Crop},
    {L"stretch", FitMode::Stretch},
};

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
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long long number = std::wcstoll(text.c_str(), &end, 10);
  if (*end != L'\0' || errno == ERANGE || number < LONG_MIN || number > LONG_MAX) return false;
  *kind = static_cast<LONG>(number);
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
    "Renders a transition between two pictures (PNG, JPEG, BMP, GIF, TIFF) through the\n"
    "Molvane filter in a DirectShow graph. Without FROM and TO, two built-in pictures are used.\n"
    "\n"
    "  --kind KIND        fade-through-black, dissolve (default), cut, black, or a number\n"
    "  --duration SEC     length of the transition in seconds (default 1)\n"
    "  --interval SEC     time between frames in seconds (default 0.04)\n"
    "  --start SEC        --frames and --sheet from this media time on (default 0)\n"
    "  --stop SEC         --frames and --sheet up to this media time (default: the duration)\n"
    "  --fit MODE         letterbox (default: whole picture, black bars), crop, stretch\n"
    "  --out FILE.avi     uncompressed RGB24 AVI (the default output: transition.avi)\n"
    "  --frames DIR       one PNG a frame, frame-0000.png, ...\n"
    "  --sheet FILE.png   a contact sheet: the frames in a grid, each labelled with its media time\n"
    "  --graph            print the graph: filters, pins, media types, allocator properties\n"
    "  --help             this text\n";

int ExpectedFrameCount(double durationSeconds, double intervalSeconds) {
  constexpr double kLargestDuration = 9.2e11;  // seconds that still fit in 64 bits of 100 ns
  if (!(durationSeconds >= 0 && durationSeconds < kLargestDuration) || !(intervalSeconds < 11)) return 0;
  const long long duration = static_cast<long long>(durationSeconds * 10000000.0);
  const long long intervalMilliseconds = static_cast<long long>(intervalSeconds * 1000.0);
  if (intervalMilliseconds < 1 || intervalMilliseconds > 10000) return 0;
  const long long frames = duration / (intervalMilliseconds * 10000) + 1;
  return frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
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
  std::wstring pictures[2];
  int pictureCount = 0;
  bool stopGiven = false, startGiven = false;
  for (int index = 0; index < count; ++index) {
    const std::wstring argument = arguments[index];
    if (argument == L"--help" || argument == L"-h") {
      options->showHelp = true;
      continue;
    }
    if (argument == L"--graph") {
      options->printGraph = true;
      continue;
    }
    const bool takesValue = argument == L"--kind" || argument == L"--duration" || argument == L"--interval" ||
                            argument == L"--start" || argument == L"--stop" || argument == L"--fit" ||
                            argument == L"--out" || argument == L"--frames" || argument == L"--sheet";
    if (takesValue) {
      if (index + 1 >= count) {
        *error = Utf8(argument) + " needs a value";
        return false;
      }
      const std::wstring value = arguments[++index];
      if (argument == L"--kind") {
        if (!ParseKind(value, &options->kind)) {
          *error = "--kind '" + Utf8(value) + "' is not fade-through-black, dissolve, cut, black or a number";
          return false;
        }
      } else if (argument == L"--duration" || argument == L"--interval" || argument == L"--start" ||
                 argument == L"--stop") {
        double* seconds = argument == L"--duration"   ? &options->durationSeconds
                          : argument == L"--interval" ? &options->intervalSeconds
                          : argument == L"--start"    ? &options->startSeconds
                                                      : &options->stopSeconds;
        stopGiven = stopGiven || argument == L"--stop";
        startGiven = startGiven || argument == L"--start";
        if (!ParseSeconds(value, seconds)) {
          *error = Utf8(argument) + " '" + Utf8(value) + "' is not a number of seconds";
          return false;
        }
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
  if (pictureCount == 1) {
    *error = "only one picture given: give FROM and TO, or none for the built-in pair";
    return false;
  }
  if (!stopGiven) options->stopSeconds = options->durationSeconds;
  // A range outside the transition, or backwards, is refused before anything runs.
  if ((startGiven || stopGiven) &&
      !(options->startSeconds >= 0 && options->startSeconds <= options->stopSeconds &&
        options->stopSeconds <= options->durationSeconds)) {
    *error = "--start " + Seconds(options->startSeconds) + " and --stop " + Seconds(options->stopSeconds) +
             " must satisfy 0 <= start <= stop <= the duration (" + Seconds(options->durationSeconds) + " s)";
    return false;
  }
  // Wine's AVI Mux writes the frame a pause fills before the seek, flushed or not.
  if ((startGiven || stopGiven) &&
      (!options->outPath.empty() || (options->framesDirectory.empty() && options->sheetPath.empty()))) {
    *error = "--start and --stop render --frames and --sheet only, not an .avi (--out)";
    return false;
  }
  options->fromPath = pictures[0];
  options->toPath = pictures[1];
  if (options->outPath.empty() && options->framesDirectory.empty() && options->sheetPath.empty()) {
    options->outPath = kDefaultOutPath;
  }
  return true;
}

}  // namespace molvane::render
