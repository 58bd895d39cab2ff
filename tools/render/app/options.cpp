/*
 * Turns the command line into a RenderOptions, writes the usage text and copies finished options
 * into a RenderRequest. One table, kOptions, drives both parsing and usage: ParseOptions looks
 * arguments up there and lets the row's function store the value, while Usage prints the rows in
 * table order. A Parsing record travels along with what the options alone cannot tell, such as
 * whether --start was given. A check of one value runs as it is taken; checks that compare options
 * wait for Finish, so they do not depend on the order of the arguments. The first refusal ends the
 * parse with its message in *error.
 */
#include "options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "kinds.h"
#include "pixel_formats.h"
#include "show_options.h"
#include "text.h"

namespace molvane::render {
namespace {

constexpr const char* kUsageHeader =
    "usage: molvane-render [FROM TO] [options]\n"
    "       molvane-render PICTURE PICTURE PICTURE... [--hold SEC] [options]\n"
    "       molvane-render SHOW.molvane [options]   (the options given win over the file's)\n"
    "Renders a transition between two pictures (PNG, JPEG, BMP, GIF, TIFF) through the\n"
    "Molvane filter in a DirectShow graph. Without FROM and TO, two built-in pictures are used.\n"
    "Three or more pictures, a folder, a --list or --hold make a slideshow in one video: each\n"
    "picture held, then a transition into the next. A folder gives its pictures in name order.\n"
    "\n";
// The usage text's columns: each option's lines start after kHelpColumn characters, and a
// generated list of choices is wrapped within kUsageWidth.
constexpr std::size_t kHelpColumn = 21;
constexpr std::size_t kUsageWidth = 94;

struct FitEntry {
  const char* name;
  FitMode fit;
};

// TakeFit both searches this table and builds its refusal from it, so a new row is accepted and
// named there at once. The --fit help in kOptions spells the modes out by hand and has to be
// changed with it.
constexpr FitEntry kFits[] = {
    {"letterbox", FitMode::Letterbox},
    {"crop", FitMode::Crop},
    {"stretch", FitMode::Stretch},
    {"blur", FitMode::Blur},
};

// What the parse knows beyond the options themselves.
struct Parsing {
  // Belongs to the caller of ParseOptions; the Take functions write through it, so it must be set
  // before the first of them runs.
  RenderOptions* options = nullptr;
  // Kept apart from the value because 0 is a legitimate start: --start 0 still makes the run a
  // ranged one, which a slideshow or a catalogue refuses.
  bool startGiven = false;
  bool stopGiven = false;
  // Set only once the value has been accepted. Together with intervalGiven it lets Finish refuse
  // the pair whichever of the two came first.
  bool rateGiven = false;
  bool intervalGiven = false;
  bool codecNamedRgb24 = false;  // the older name of uncompressed, which says its format
  bool audioFadeGiven = false;
  std::wstring showPath;           // a .molvane file in place of pictures and options
  // Handed to MergeShowFile, so that it can tell which settings the command line has already
  // decided.
  std::vector<std::string> given;  // the options the command line used
};

// Declared ahead because the two types need each other: Take's signature names Option, and each
// Option holds a Take.
struct Option;
using Take = bool (*)(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error);

// One row of the command line: the option, the value it takes, its lines in the usage,
// and what it does with its value.
struct Option {
  // Compared whole and case-sensitively by FindOption, so neither an abbreviation nor
  // --size=320x240 matches.
  const char* name;
  // Also steers the parse: when it is not null, ParseOptions consumes the next argument as the
  // value, whatever that argument looks like.
  const char* value;  // as the usage names it; null for a switch, which takes none
  // The usage's lines for it, '\n' between them; null to leave it out of the usage.
  const char* help;
  std::string (*choices)();  // when not null, a list of choices put before the help
  Take take;
};

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& names) {
  // The separator goes before each name: nothing before the first, " or " before the last, a comma
  // before the others. The fits come out as "letterbox, crop, stretch or blur", and a single name
  // stands alone.
  std::string text;
  for (std::size_t index = 0; index < names.size(); ++index) {
    text += (index == 0 ? "" : index + 1 == names.size() ? " or " : ", ") + names[index];
  }
  return text;
}

// The reason continues the sentence, so it starts with a verb: --size with 12 reads "--size '12'
// is not WIDTHxHEIGHT in pixels, such as 1920x1080".
std::string Refusal(const Option& option, const std::wstring& value, const std::string& reason) {
  return std::string(option.name) + " '" + Utf8(value) + "' " + reason;
}

// A whole number of milliseconds when within a millionth of one; not-a-number and the
// infinities pass, for the filter to refuse.
bool WholeMilliseconds(double seconds) {
  // The tolerance absorbs binary rounding, as 0.04 has no exact double but must count as 40 ms.
  // 0.0333 gives 33.3, which is 0.3 away from 33, and fails.
  const double milliseconds = seconds * 1000.0;
  return !std::isfinite(milliseconds) || std::fabs(milliseconds - std::round(milliseconds)) < 1e-6;
}

// Only the path is lowered, so the extension has to be passed in lower case: "Show.AVI" matches
// L".avi". A path that is nothing but the extension does not match, since a file name must be left
// before it.
bool EndsWith(const std::wstring& path, const wchar_t* extension) {
  const std::size_t length = std::wcslen(extension);
  if (path.size() <= length) return false;
  for (std::size_t index = 0; index < length; ++index) {
    if (std::towlower(path[path.size() - length + index]) != extension[index]) return false;
  }
  return true;
}

// The whole text must be consumed, so "2s" fails. wcstod also reads "inf" and "nan", which pass
// here; a caller that cannot take them has to test for them. *number may be overwritten even when
// the result is false.
bool ParseNumber(const std::wstring& text, double* number) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  *number = std::wcstod(text.c_str(), &end);
  return *end == L'\0';
}

// "dissolve,fade-through-black": each name or number in turn, "all" for every kind;
// false with the one refused in *refused.
bool ParseKinds(const std::wstring& text, std::vector<LONG>* kinds, std::wstring* refused) {
  // Clearing first makes a repeated --kind replace the earlier list instead of adding to it.
  kinds->clear();
  std::size_t begin = 0;
  for (;;) {
    // For "dissolve,fade-through-black" the first comma is at 8, so the item is characters 0 to 7
    // and the next search begins at 9. That one finds no comma, takes the rest and ends the loop.
    // A trailing comma leaves an empty last item, which goes through the same lookup as the
    // others.
    const std::size_t comma = text.find(L',', begin);
    const std::wstring item =
        text.substr(begin, comma == std::wstring::npos ? std::wstring::npos : comma - begin);
    LONG kind = 0;
    // Inserts the kinds at this place in the list, so "all" can stand among other names. Nothing
    // removes duplicates: a kind named beside "all" is in the list once for each mention.
    if (item == Wide(kEveryKindName)) {
      const std::vector<LONG> every = EveryKind();
      kinds->insert(kinds->end(), every.begin(), every.end());
    } else if (KindFromText(item, &kind)) {
      kinds->push_back(kind);
    } else {
      *refused = item;
      return false;
    }
    if (comma == std::wstring::npos) return true;
    begin = comma + 1;
  }
}

// WIDTHxHEIGHT, two whole numbers; the filter judges the range.
bool ParseSize(const std::wstring& text, LONG* width, LONG* height) {
  const std::size_t separator = text.find_first_of(L"xX");
  // Both sides need at least one digit: "x1080" has its separator at 0, and in "1920x" nothing
  // follows it.
  if (separator == std::wstring::npos || separator == 0 || separator + 1 == text.size()) return false;
  // Digits alone are let through, which shuts out signs, spaces and a second x that wcstoll would
  // otherwise skip or stop at. "1920x1080" splits at 4 into 1920 and 1080.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != separator && !std::iswdigit(text[i])) return false;
  }
  const long long w = std::wcstoll(text.substr(0, separator).c_str(), nullptr, 10);
  const long long h = std::wcstoll(text.substr(separator + 1).c_str(), nullptr, 10);
  // wcstoll saturates on overflow instead of wrapping, so a number too long for it still compares
  // above LONG_MAX and is refused. The outputs are written only after this test, and a refused
  // size leaves them alone.
  if (text.size() > 24 || w > LONG_MAX || h > LONG_MAX) return false;
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return true;
}

bool TakeKind(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  std::wstring refused;
  // Lets FinishCatalogue tell a chosen kind from none, for a catalogue without --kind shows every
  // kind and not the default one.
  parsing->options->kindsGiven = true;
  if (ParseKinds(value, &parsing->options->kinds, &refused)) return true;
  *error = Refusal(
      option, refused,
      "is not a kind: a name or value that --kinds lists (" + KindValueRanges() + "), or " + kEveryKindName);
  return false;
}

// Judges only whether the text is a number, and leaves its range to later checks: main.cpp's
// CheckTiming tries --duration and --hold on the filter, and Finish compares --start and --stop
// with the duration.
bool ParseSecondsInto(const Option& option, const std::wstring& value, double* seconds, std::string* error) {
  if (ParseNumber(value, seconds)) return true;
  *error = Refusal(option, value, "is not a number of seconds");
  return false;
}

bool TakeDuration(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  return ParseSecondsInto(option, value, &parsing->options->durationSeconds, error);
}

bool TakeHold(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  // The fact that --hold was given matters as much as its value: it turns even two pictures into a
  // slideshow, and Finish then refuses a range.
  parsing->options->holdGiven = true;
  return ParseSecondsInto(option, value, &parsing->options->holdSeconds, error);
}

bool TakeStart(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  parsing->startGiven = true;
  return ParseSecondsInto(option, value, &parsing->options->startSeconds, error);
}

bool TakeStop(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  parsing->stopGiven = true;
  return ParseSecondsInto(option, value, &parsing->options->stopSeconds, error);
}

bool TakeInterval(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  double* seconds = &parsing->options->intervalSeconds;
  if (!ParseSecondsInto(option, value, seconds, error)) return false;
  // Tested here, on the typed value, so that a time such as 0.0333 is refused by name and not
  // rounded to another rate. The range in the message is not tested here.
  if (!WholeMilliseconds(*seconds)) {
    *error = Refusal(option, value, "is not a whole number of milliseconds (0.001 to 10 s)");
    return false;
  }
  parsing->intervalGiven = true;
  return true;
}

bool TakeRate(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  if (!ParseNumber(value, &parsing->options->framesPerSecond)) {
    *error = Refusal(option, value, "is not a number of frames a second");
    return false;
  }
  // Zero would read as no --fps at all, and the default interval would be rendered.
  if (parsing->options->framesPerSecond == 0) {
    *error = Refusal(option, value, "is not a rate: a rate is 0.1 to 1000 frames a second");
    return false;
  }
  parsing->rateGiven = true;
  return true;
}

bool TakeSize(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  parsing->options->sizeGiven = true;
  if (ParseSize(value, &parsing->options->width, &parsing->options->height)) return true;
  *error = Refusal(option, value, "is not WIDTHxHEIGHT in pixels, such as 1920x1080");
  return false;
}

bool TakeFormat(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  // The table of formats supplies both the bit count and, on a refusal, the names to offer, so the
  // message follows the table.
  const PixelFormat* format = PixelFormatNamed(value);
  if (format != nullptr) {
    parsing->options->bitCount = static_cast<WORD>(format->bitCount);
    return true;
  }
  std::vector<std::string> names;
  for (const PixelFormat& known : kPixelFormats) names.push_back(known.option);
  *error = Refusal(option, value, "is not " + Alternatives(names));
  return false;
}

bool TakeFit(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  std::vector<std::string> names;
  for (const FitEntry& entry : kFits) {
    if (value == Wide(entry.name)) {
      parsing->options->fit = entry.fit;
      return true;
    }
    names.push_back(entry.name);
  }
  *error = Refusal(option, value, "is not " + Alternatives(names));
  return false;
}

bool TakeCodec(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  // Assigned on every --codec and not only set, so that with the option repeated the last one
  // decides: --codec rgb24 --codec mjpeg leaves it false.
  parsing->codecNamedRgb24 = value == L"rgb24";
  const VideoCodec* codec = parsing->codecNamedRgb24 ? &kUncompressed : VideoCodecNamed(value);
  if (codec != nullptr) {
    parsing->options->codec = codec;
    return true;
  }
  *error = Refusal(option, value, "is not " + Alternatives(VideoCodecNames()));
  return false;
}

bool TakeQuality(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  wchar_t* end = nullptr;
  // An empty value never reaches wcstol and leaves end null; the test below checks for empty
  // before it reads *end. Numbers too large for a long saturate and fall outside 1 to 100.
  const long quality = value.empty() ? 0 : std::wcstol(value.c_str(), &end, 10);
  if (!value.empty() && *end == L'\0' && quality >= 1 && quality <= 100) {
    parsing->options->quality = static_cast<int>(quality);
    return true;
  }
  *error = Refusal(option, value, "is not a whole number from 1 to 100");
  return false;
}

// A path may not be empty; extension: the one it must end in, or null.
bool TakePath(const Option& option, const std::wstring& value, const wchar_t* extension, const char* reason,
              std::wstring* path, std::string* error) {
  // The reason is read only when an extension is demanded, so callers without one pass null for
  // both. *path is written last and keeps its former value on a refusal.
  if (value.empty()) {
    *error = std::string(option.name) + " needs a non-empty path";
    return false;
  }
  if (extension != nullptr && !EndsWith(value, extension)) {
    *error = Refusal(option, value, reason);
    return false;
  }
  *path = value;
  return true;
}

bool TakeList(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  std::wstring path;
  if (!TakePath(option, value, nullptr, nullptr, &path, error)) return false;
  // Lists share one vector with the plain paths, so the order of the command line is kept between
  // them; the flag true marks this entry as a list to be read.
  parsing->options->sources.push_back({path, true});
  return true;
}

bool TakeOut(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  // A YUV4MPEG2 stream for any encoder: a .y4m file, or "-" for standard output.
  if (value == L"-" || EndsWith(value, L".y4m")) {
    // Stored without TakePath, which knows a single extension. Neither form can be empty here, so
    // its other check is not missed.
    parsing->options->outPath = value;
    return true;
  }
  return TakePath(option, value, L".avi", "does not end in .avi or .y4m, and is not - (standard output)",
                  &parsing->options->outPath, error);
}

bool TakeAudio(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  return TakePath(option, value, nullptr, nullptr, &parsing->options->audioPath, error);
}

bool TakeAudioFade(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  double* seconds = &parsing->options->audioFadeSeconds;
  // Written as !(x >= 0) because every comparison with not-a-number is false, so "nan" is refused
  // along with negative numbers; "inf" needs the separate test.
  if (!ParseNumber(value, seconds) || !(*seconds >= 0) || !std::isfinite(*seconds)) {
    *error = Refusal(option, value, "is not a number of seconds, 0 or more");
    return false;
  }
  parsing->audioFadeGiven = true;
  return true;
}

bool TakeFrames(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  return TakePath(option, value, nullptr, nullptr, &parsing->options->framesDirectory, error);
}

bool TakeSheet(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  return TakePath(option, value, L".png", "does not end in .png: the contact sheet is a PNG file",
                  &parsing->options->sheetPath, error);
}

bool TakeEasing(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  // Marks the style as asked for even when the value names the default, linear.
  parsing->options->style.given = true;
  if (EasingFromText(value, &parsing->options->style.easing)) return true;
  std::vector<std::string> names;
  for (const EasingEntry& entry : kEasings) names.push_back(entry.name);
  *error = Refusal(option, value, "is not " + Alternatives(names));
  return false;
}

// A fraction of the frame's larger side, to the thousandth the filter takes.
bool TakeSoftness(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  parsing->options->style.given = true;
  double fraction = 0;
  // The negated range also catches not-a-number, which has to stop here: lround has no usable
  // result for it.
  if (!ParseNumber(value, &fraction) || !(fraction >= 0 && fraction <= 1)) {
    *error = Refusal(option, value, "is not a fraction from 0 to 1");
    return false;
  }
  // Rounds to the nearest step, since a cast alone would cut off: a fraction just below a step
  // through binary rounding would land one lower.
  parsing->options->style.softness = static_cast<LONG>(std::lround(fraction * kLargestEdgeSoftness));
  return true;
}

bool TakeCatalogue(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  return TakePath(option, value, L".png", "does not end in .png: the catalogue is a PNG file",
                  &parsing->options->cataloguePath, error);
}

// A catalogue is an output of its own, of one pair of pictures: every kind unless --kind
// names some, at a cell size of its own unless --size gives one.
bool FinishCatalogue(Parsing* parsing, std::string* error) {
  RenderOptions* options = parsing->options;
  if (!options->outPath.empty() || !options->sheetPath.empty() || !options->framesDirectory.empty()) {
    *error = "--catalogue is an output of its own: give it without --out, --sheet or --frames";
    return false;
  }
  // A list counts as a show even when it is the only source, since how many pictures it names is
  // not known until it is read. Up to two plain sources pass; a folder among them is found out in
  // main.cpp's Render.
  const bool listed = std::any_of(options->sources.begin(), options->sources.end(),
                                  [](const PictureSource& source) { return source.isList; });
  if (listed || options->holdGiven || options->sources.size() > 2 || parsing->startGiven ||
      parsing->stopGiven) {
    *error = kCatalogueOfShowRefusal;
    return false;
  }
  // Has to happen before Finish fills an empty list with the default kind, or the catalogue would
  // hold that one row.
  if (!options->kindsGiven) options->kinds = EveryKind();
  if (!options->sizeGiven) {
    options->width = kDefaultCatalogueCellWidth;
    options->height = kDefaultCatalogueCellHeight;
  }
  return true;
}

bool TakeSeed(const Option& option, const std::wstring& value, Parsing* parsing, std::string* error) {
  wchar_t* end = nullptr;
  // The first character must be a digit because wcstoull accepts a minus sign and wraps, turning
  // -1 into a huge value, and skips leading spaces. Anything else leaves end null, which the next
  // test takes as a refusal. A number past 64 bits saturates and so exceeds the limit too.
  const unsigned long long seed =
      value.empty() || !std::iswdigit(value[0]) ? 0 : std::wcstoull(value.c_str(), &end, 10);
  if (end == nullptr || *end != L'\0' || seed > 0xFFFFFFFFull) {
    *error = Refusal(option, value, "is not a whole number from 0 to 4294967295");
    return false;
  }
  parsing->options->seed = static_cast<unsigned long>(seed);
  parsing->options->seedGiven = true;
  return true;
}

// The setting is a template argument, so each switch gets a function of its own with the plain
// Take signature and needs no hand-written one. It can only turn a setting on; no value reaches
// it.
template <bool RenderOptions::*setting>
bool TakeSwitch(const Option&, const std::wstring&, Parsing* parsing, std::string*) {
  parsing->options->*setting = true;
  return true;
}

// The order here is the order of the usage text. A row without help, such as -h, is accepted but
// not printed. Defaults quoted in the help are plain text and must be kept in step with the code
// by hand.
const Option kOptions[] = {
    {"--kind", "KIND[,KIND...]",
     "a name or value that --kinds lists, dissolve by default; all:\n"
     "every kind in turn; a slideshow takes the kinds of a list in turn",
     nullptr, TakeKind},
    {"--kinds", nullptr, "list every kind: its value, its name and what it does", nullptr,
     TakeSwitch<&RenderOptions::listKinds>},
    {"--easing", "CURVE", "how the progress moves: linear (default), ease-in, ease-out, ease-in-out", nullptr,
     TakeEasing},
    {"--softness", "FRACTION",
     "an edge's blended band, a fraction of the frame's larger side\n"
     "from 0 (default: hard edges) to 1",
     nullptr, TakeSoftness},
    {"--duration", "SEC", "length of each transition in seconds (default 1)", nullptr, TakeDuration},
    {"--hold", "SEC", "a slideshow's time on each picture in seconds (default 2)", nullptr, TakeHold},
    {"--list", "FILE",
     "pictures named in FILE, one path a line (relative to FILE's folder), each\n"
     "optionally followed by hold=SEC kind=KIND duration=SEC of its own",
     nullptr, TakeList},
    {"--recursive", nullptr, "a folder gives the pictures of its subfolders too, in path order", nullptr,
     TakeSwitch<&RenderOptions::recursive>},
    {"--shuffle", nullptr, "the pictures in a random order; --seed N gives the same order again", nullptr,
     TakeSwitch<&RenderOptions::shuffle>},
    {"--seed", "N", "the order --shuffle draws, 0 to 4294967295 (default: a new one each run)", nullptr,
     TakeSeed},
    {"--skip-unreadable", nullptr,
     "leave out a picture that cannot be decoded, with a warning naming it\n"
     "(by default it stops the run)",
     nullptr, TakeSwitch<&RenderOptions::skipUnreadable>},
    {"--interval", "SEC", "time between frames, whole milliseconds from 0.001 to 10 s (default 0.04)",
     nullptr, TakeInterval},
    {"--fps", "RATE", "frames a second, in place of --interval (30 and 29.97 exactly)", nullptr, TakeRate},
    {"--size", "WxH", "frame size in pixels, 1 to 8192 a side (default 320x240)", nullptr, TakeSize},
    {"--format", "FORMAT", "the frames' pixels: rgb24 (default) or rgb32", nullptr, TakeFormat},
    {"--percent-steps", nullptr,
     "move in whole percents; otherwise the smooth blend is asked for\n"
     "(steps of 1/1024, a picture dissolving into itself stays itself)",
     nullptr, TakeSwitch<&RenderOptions::percentSteps>},
    {"--start", "SEC", "render from this media time on (default 0)", nullptr, TakeStart},
    {"--stop", "SEC", "render up to this media time (default: the duration)", nullptr, TakeStop},
    {"--fit", "MODE", "letterbox (default: whole picture, black bars), crop, stretch, blur", nullptr,
     TakeFit},
    {"--out", "FILE.avi",
     "the video (the default output: transition.avi); FILE.y4m or - (standard\n"
     "output) writes it as a YUV4MPEG2 stream any encoder reads",
     nullptr, TakeOut},
    {"--codec", "CODEC",
     "mjpeg (default: Motion-JPEG) or uncompressed (the frames in\n"
     "--format); rgb24 is uncompressed for --format rgb24 only",
     nullptr, TakeCodec},
    {"--quality", "Q", "JPEG quality of an mjpeg video, 1 to 100 (default 90)", nullptr, TakeQuality},
    {"--audio", "FILE",
     "a music track (WAV, MP3, any sound the system decodes) in the video as\n"
     "16-bit PCM, cut at its end; beside FILE.y4m it goes into FILE.wav",
     nullptr, TakeAudio},
    {"--audio-fade", "SEC", "fade the track out over the show's last SEC seconds (default 2; 0: none)",
     nullptr, TakeAudioFade},
    {"--fit-audio", nullptr, "every hold lengthened or shortened alike, so that the show ends with the track",
     nullptr, TakeSwitch<&RenderOptions::fitAudio>},
    {"--frames", "DIR", "one PNG a frame, frame-0000.png, ...", nullptr, TakeFrames},
    {"--overwrite", nullptr, "let --frames replace the frame files already in DIR", nullptr,
     TakeSwitch<&RenderOptions::overwrite>},
    {"--sheet", "FILE.png", "a contact sheet: the frames in a grid, each labelled with its media time",
     nullptr, TakeSheet},
    {"--catalogue", "FILE.png",
     "a sheet of every kind (or of --kind's), a row each, at 0, 25, 50, 75\n"
     "and 100 %, each frame of --size (default 160x120)",
     nullptr, TakeCatalogue},
    {"--graph", nullptr, "print the graph: filters, pins, media types, allocator properties", nullptr,
     TakeSwitch<&RenderOptions::printGraph>},
    {"--help", nullptr, "this text", nullptr, TakeSwitch<&RenderOptions::showHelp>},
    {"-h", nullptr, nullptr, nullptr, TakeSwitch<&RenderOptions::showHelp>},
};

// The result points into kOptions and stays valid for the whole run. Null means the argument is no
// option, and ParseOptions decides whether it is a mistake, a show file or a picture.
const Option* FindOption(const std::wstring& argument) {
  for (const Option& option : kOptions) {
    if (argument == Wide(option.name)) return &option;
  }
  return nullptr;
}

// The choices' words filled into lines that start at the help column, the first after
// `first` characters.
std::vector<std::string> Wrapped(const std::string& text, std::size_t first) {
  std::vector<std::string> lines(1);
  // Counts columns of the whole printed line, not of the text alone, which is why it starts at
  // `first` and goes back to kHelpColumn on a new line. A continuation line thus has 94 - 21 = 73
  // characters for words.
  std::size_t width = first;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find(' ', begin);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(begin, end - begin);
    // The 1 is the space before the word. A word is never moved off an empty line, so one wider
    // than the space overruns it instead of leaving a blank line behind.
    if (!lines.back().empty() && width + 1 + word.size() > kUsageWidth) {
      lines.emplace_back();
      width = kHelpColumn;
    }
    width += (lines.back().empty() ? 0 : 1) + word.size();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    begin = end + 1;
  }
  return lines;
}

// A YUV4MPEG2 stream's refusals: 4:2:0 halves both sides, and standard output holds the video alone.
bool YuvOutputFits(const RenderOptions& options, std::string* error) {
  // An empty outPath passes, as the default video is chosen only after this check and is an AVI
  // file.
  const bool standardOutput = options.outPath == L"-";
  if (!standardOutput && !EndsWith(options.outPath, L".y4m")) return true;
  if (options.width % 2 != 0 || options.height % 2 != 0) {
    *error = "--out '" + Utf8(options.outPath) + "' writes 4:2:0 video, whose sides are even: --size " +
             std::to_string(options.width) + "x" + std::to_string(options.height) + " is not";
    return false;
  }
  if (standardOutput && options.printGraph) {
    *error = "--graph prints to standard output, which --out - fills with the video";
    return false;
  }
  return true;
}

// A music track goes into a video file, and its shaping options need one.
bool AudioFits(const Parsing& parsing, std::string* error) {
  const RenderOptions& options = *parsing.options;
  // Without a track, the two options that shape it are mistakes, not settings to ignore. When both
  // are given, the message for --fit-audio replaces the other.
  if (options.audioPath.empty()) {
    if (parsing.audioFadeGiven) *error = "--audio-fade shapes the --audio track: add --audio";
    if (options.fitAudio) *error = "--fit-audio fits the show to the --audio track: add --audio";
    return !parsing.audioFadeGiven && !options.fitAudio;
  }
  if (!options.cataloguePath.empty()) {
    *error = "--audio goes into a video, which --catalogue does not make";
    return false;
  }
  if (options.outPath == L"-") {
    *error =
        "--audio needs a file of its own, and --out - writes the video alone: write --out FILE.y4m, "
        "whose track goes into FILE.wav";
    return false;
  }
  // With frames or a sheet asked for, Finish adds no default video, and the track would have
  // nowhere to go. With no output named at all the track is accepted, because the default video
  // will carry it.
  if (options.outPath.empty() && (!options.framesDirectory.empty() || !options.sheetPath.empty())) {
    *error = "--audio goes into the video: add --out FILE.avi or --out FILE.y4m";
    return false;
  }
  return true;
}

// The checks that need the whole command line, and the defaults that follow from it.
bool Finish(Parsing* parsing, std::string* error) {
  // The steps depend on each other: the show file is merged first so that the checks see its
  // settings too, the catalogue fills in its own kinds and size next, and only then do the general
  // defaults and comparisons follow.
  RenderOptions* options = parsing->options;
  if (!parsing->showPath.empty() && !MergeShowFile(parsing->showPath, parsing->given, options, error))
    return false;
  if (!options->cataloguePath.empty() && !FinishCatalogue(parsing, error)) return false;
  if (options->kinds.empty()) options->kinds.push_back(kDefaultKind);
  options->kind = options->kinds.front();
  // The pair is named only for exactly two plain sources; with none, one or a list, both paths
  // keep the values they had.
  if (options->sources.size() == 2 && !options->sources[0].isList && !options->sources[1].isList) {
    options->fromPath = options->sources[0].path;
    options->toPath = options->sources[1].path;
  }
  // Has to follow the merge, which may change the duration, and precede the range check below.
  // With --duration 2 --start 0.5 the stop becomes 2, and 0 <= 0.5 <= 2 <= 2 holds.
  if (!parsing->stopGiven) options->stopSeconds = options->durationSeconds;
  // Compared here and not in TakeCodec, because --format may come after --codec.
  if (parsing->codecNamedRgb24 && options->bitCount == 32) {
    *error = "--codec rgb24 writes RGB24 frames, not the --format rgb32 ones: use --codec uncompressed";
    return false;
  }
  if (parsing->rateGiven && parsing->intervalGiven) {
    *error = "--fps and --interval both set the time between frames: give one of them";
    return false;
  }
  const bool ranged = parsing->startGiven || parsing->stopGiven;
  options->rangeGiven = ranged;
  // A range is of one transition: a slideshow has no such timeline. A folder's show is
  // known only once the sources are read, and refused then.
  const bool listed = std::any_of(options->sources.begin(), options->sources.end(),
                                  [](const PictureSource& source) { return source.isList; });
  if (ranged && (options->holdGiven || options->sources.size() > 2 || listed)) {
    *error = kRangeOfShowRefusal;
    return false;
  }
  if (options->seedGiven && !options->shuffle) {
    *error = "--seed orders the pictures --shuffle draws: add --shuffle";
    return false;
  }
  // A range outside the transition, or backwards, is refused before anything runs.
  if (ranged && !(options->startSeconds >= 0 && options->startSeconds <= options->stopSeconds &&
                  options->stopSeconds <= options->durationSeconds)) {
    *error = "--start " + Number(options->startSeconds) + " and --stop " + Number(options->stopSeconds) +
             " must satisfy 0 <= start <= stop <= the duration (" + Number(options->durationSeconds) + " s)";
    return false;
  }
  if (!YuvOutputFits(*options, error)) return false;
  if (!AudioFits(*parsing, error)) return false;
  // The default applies only when no output was named: --frames alone writes frames and no video.
  // It comes last, so an empty path still means "not named" to the checks above.
  if (options->outPath.empty() && options->framesDirectory.empty() && options->sheetPath.empty() &&
      options->cataloguePath.empty()) {
    options->outPath = kDefaultOutPath;
  }
  return true;
}

}  // namespace

// Shared with main.cpp, which gives the same refusal when the sources, once read, turn out to be a
// slideshow. The range refusal below is shared in the same way.
const char* const kCatalogueOfShowRefusal =
    "--catalogue shows two pictures, or the built-in pair: not a slideshow, nor a --start or --stop";

const char* const kRangeOfShowRefusal =
    "--start and --stop render part of one transition, not of a slideshow";

std::string Usage() {
  std::string text = kUsageHeader;
  for (const Option& option : kOptions) {
    if (option.help == nullptr) continue;
    std::string line =
        "  " + std::string(option.name) + (option.value != nullptr ? " " + std::string(option.value) : "");
    // Pads to the help column but keeps at least two spaces after a long name. "  --fps RATE" has
    // 12 characters and is filled to 21; "  --kind KIND[,KIND...]" has 23, so its first help line
    // starts at 25 and the following ones at 21.
    line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
    std::vector<std::string> lines;
    if (option.choices != nullptr) lines = Wrapped(option.choices(), line.size());
    // Cuts one line off the front per turn. Without a newline, substr takes all that is left and
    // the loop ends, so help of a single line passes through once.
    for (std::string help = option.help;;) {
      const std::size_t newline = help.find('\n');
      lines.push_back(help.substr(0, newline));
      if (newline == std::string::npos) break;
      help.erase(0, newline + 1);
    }
    for (std::size_t index = 0; index < lines.size(); ++index) {
      text += (index == 0 ? line : std::string(kHelpColumn, ' ')) + lines[index] + "\n";
    }
  }
  return text;
}

// Takes the arguments without the program's name. Options are reset first, so nothing of an
// earlier parse remains, and on false they hold whatever was taken before the refusal. --help and
// --kinds do not cut the parse short: a mistake elsewhere on the line is still reported first.
bool ParseOptions(int count, const wchar_t* const* arguments, RenderOptions* options, std::string* error) {
  *options = RenderOptions();
  Parsing parsing;
  parsing.options = options;
  for (int index = 0; index < count; ++index) {
    const std::wstring argument = arguments[index];
    const Option* option = FindOption(argument);
    // A lone "-" is not taken for an option, hence the size test. As the value of --out it never
    // gets here, since the option has already consumed it.
    if (option == nullptr && argument.size() > 1 && argument[0] == L'-') {
      *error = "unknown option " + Utf8(argument) + " (see --help)";
      return false;
    }
    if (option == nullptr && IsShowFilePath(argument)) {
      if (!parsing.showPath.empty()) {
        *error = "two show files: give one .molvane file";
        return false;
      }
      // Held back from the sources and merged in Finish, so the file may stand anywhere among the
      // options.
      parsing.showPath = argument;
      continue;
    }
    if (option == nullptr) {
      options->sources.push_back({argument, false});
      continue;
    }
    parsing.given.push_back(option->name);
    if (option->value != nullptr && index + 1 >= count) {
      *error = Utf8(argument) + " needs a value";
      return false;
    }
    // Moves past the value, so one that starts with a dash is not read as an option: --start -1
    // reaches TakeStart as -1 and is refused by the range check.
    const std::wstring value = option->value != nullptr ? arguments[++index] : L"";
    if (!option->take(*option, value, &parsing, error)) return false;
  }
  return Finish(&parsing, error);
}

// Goes through the same Spacing as RequestFor, so the interval reported here and the one rendered
// agree.
long long FrameIntervalUnits(const RenderOptions& options) { return options.Spacing().Units(); }

// The pictures come separately because options hold only the sources; by now these have been read
// and, with --shuffle, reordered. The caller still has to add what is not known here: the opened
// audio track, the times of single pictures and the test for an interruption, all set in
// main.cpp's Render.
RenderRequest RequestFor(const RenderOptions& options, std::vector<std::wstring> pictures) {
  RenderRequest request;
  request.filter.format = {static_cast<int>(options.width), static_cast<int>(options.height),
                           options.bitCount};
  request.filter.smoothBlend = !options.percentSteps;
  request.filter.spacing = options.Spacing();
  // Taken by value and moved on, so a caller that passes its own vector keeps it: Render counts
  // its selection again after unreadable pictures have been left out.
  request.pictures = std::move(pictures);
  request.fit = options.fit;
  request.kinds = options.kinds;
  request.durationSeconds = options.durationSeconds;
  request.holdSeconds = options.holdSeconds;
  request.hasRange = options.HasRange();
  request.startSeconds = options.startSeconds;
  request.stopSeconds = options.stopSeconds;
  request.outputs.outPath = options.outPath;
  request.outputs.sheetPath = options.sheetPath;
  request.outputs.framesDirectory = options.framesDirectory;
  request.outputs.overwrite = options.overwrite;
  request.outputs.codec = options.codec;
  request.outputs.quality = options.quality;
  request.outputs.audioFadeSeconds = options.audioFadeSeconds;
  request.fitAudio = options.fitAudio;
  request.printGraph = options.printGraph;
  request.filter.style = options.style;
  request.cataloguePath = options.cataloguePath;
  return request;
}

}  // namespace molvane::render
