#include "options.h"

#include <cerrno>
#include <climits>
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
    "  --kind KIND[,KIND...]  fade-through-black, dissolve (default), cut, black, or a number;\n"
    "                     a slideshow takes the kinds of a list in turn\n"
    "  --duration SEC     length of each transition in seconds (default 1)\n"
    "  --hold SEC         a slideshow's time on each picture in seconds (default 2)\n"
    "  --list FILE        pictures named in FILE, one path a line (relative to FILE's folder)\n"
    "  --interval SEC     time between frames in seconds (default 0.04)\n"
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
                            argument == L"--fit" || argument == L"--out" || argument == L"--frames" ||
                            argument == L"--sheet" || argument == L"--hold" || argument == L"--list";
    if (takesValue) {
      if (index + 1 >= count) {
        *error = Utf8(argument) + " needs a value";
        return false;
      }
      const std::wstring value = arguments[++index];
      if (argument == L"--kind") {
        std::wstring refused;
        if (!ParseKinds(value, &options->kinds, &refused)) {
          *error =
              "--kind '" + Utf8(refused) + "' is not fade-through-black, dissolve, cut, black or a number";
          return false;
        }
      } else if (argument == L"--duration" || argument == L"--interval" || argument == L"--hold") {
        double* seconds = argument == L"--duration"   ? &options->durationSeconds
                          : argument == L"--interval" ? &options->intervalSeconds
                                                      : &options->holdSeconds;
        if (argument == L"--hold") options->holdGiven = true;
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
      } else if (argument == L"--list") {
        options->sources.push_back({value, true});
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
    options->sources.push_back({argument, false});
  }
  if (options->kinds.empty()) options->kinds.push_back(kDefaultKind);
  options->kind = options->kinds.front();
  if (options->sources.size() == 2 && !options->sources[0].isList && !options->sources[1].isList) {
    options->fromPath = options->sources[0].path;
    options->toPath = options->sources[1].path;
  }
  if (options->outPath.empty() && options->framesDirectory.empty() && options->sheetPath.empty()) {
    options->outPath = kDefaultOutPath;
  }
  return true;
}

}  // namespace molvane::render
