// The renderer's command line: what to render and where to put it.
#pragma once

#include <string>
#include <vector>

#include "codecs.h"
#include "fit.h"
#include "frame.h"
#include "frame_timing.h"
#include "molvane.h"
#include "output_request.h"
#include "picture_sources.h"
#include "render_request.h"
#include "styles.h"
#include "track_shape.h"

namespace molvane::render {

constexpr LONG kDefaultKind = CrossDissolve;
constexpr FitMode kDefaultFit = FitMode::Letterbox;
constexpr const wchar_t* kDefaultOutPath = L"transition.avi";
constexpr LONG kDefaultWidth = kDefaultFrameWidth;
constexpr LONG kDefaultHeight = kDefaultFrameHeight;
constexpr WORD kDefaultBitCount = kDefaultFrameBitCount;
// A catalogue's frames, half the default frame: a sheet of every kind a page can show.
constexpr LONG kDefaultCatalogueCellWidth = kDefaultFrameWidth / 2;
constexpr LONG kDefaultCatalogueCellHeight = kDefaultFrameHeight / 2;

struct RenderOptions {
  std::vector<PictureSource> sources;
  std::wstring fromPath;  // the two pictures of a plain transition; both empty: the built-in pictures
  std::wstring toPath;
  LONG kind = kDefaultKind;  // the first of kinds
  std::vector<LONG> kinds;   // a slideshow's transitions take them in turn
  bool kindsGiven = false;   // --kind; a catalogue shows every kind without it
  double holdSeconds = kDefaultHoldSeconds;
  bool holdGiven = false;  // --hold makes a slideshow of any number of pictures
  double durationSeconds = kDefaultDurationSeconds;
  double intervalSeconds = kDefaultIntervalSeconds;
  double framesPerSecond = 0;  // --fps, in place of --interval when above 0
  LONG width = kDefaultWidth;  // --size
  LONG height = kDefaultHeight;
  bool sizeGiven = false;
  WORD bitCount = kDefaultBitCount;  // --format: 24 or 32
  bool percentSteps = false;         // --percent-steps: no smooth blend
  StyleRequest style;                // --easing and --softness
  FitMode fit = kDefaultFit;
  // The part of the transition to render, in media seconds: --start to --stop.
  double startSeconds = 0.0;
  double stopSeconds = 0.0;  // the duration unless --stop is given
  bool HasRange() const { return startSeconds != 0.0 || stopSeconds != durationSeconds; }
  bool rangeGiven = false;  // --start or --stop, refused for a slideshow
  std::wstring outPath;     // .avi; the default output when no other is asked for
  std::wstring framesDirectory;
  std::wstring sheetPath;
  std::wstring cataloguePath;  // --catalogue: a sheet of the kinds, the only output then
  const VideoCodec* codec = &kMotionJpeg;
  int quality = kDefaultQuality;
  bool overwrite = false;       // --frames may replace the frame files of an earlier run
  bool skipUnreadable = false;  // a picture that cannot be decoded is left out with a warning
  bool recursive = false;       // a folder gives the pictures of its subfolders too
  bool shuffle = false;         // the pictures in an order drawn from seed
  unsigned long seed = 0;
  bool seedGiven = false;
  std::wstring audioPath;  // --audio: a music track; empty for none
  double audioFadeSeconds = kDefaultAudioFadeSeconds;
  bool fitAudio = false;  // --fit-audio: the holds fitted so that the show ends with the track
  bool printGraph = false;
  bool showHelp = false;
  bool listKinds = false;  // --kinds

  FrameSpacing Spacing() const { return {intervalSeconds, framesPerSecond}; }
};

// Parses arguments after the program name. On failure returns false with one line
// naming the problem in *error (no trailing newline).
bool ParseOptions(int count, const wchar_t* const* arguments, RenderOptions* options, std::string* error);

// The text --help prints: every option of the table with its lines.
std::string Usage();

// The time between frames the filter is asked for, in 100 ns units: --fps's rate, or
// --interval's whole milliseconds.
long long FrameIntervalUnits(const RenderOptions& options);

// "--start and --stop render part of one transition, not of a slideshow".
extern const char* const kRangeOfShowRefusal;

// "--catalogue shows two pictures, or the built-in pair: ...".
extern const char* const kCatalogueOfShowRefusal;

// What the render is asked to do, with the pictures the sources gave.
RenderRequest RequestFor(const RenderOptions& options, std::vector<std::wstring> pictures);

}  // namespace molvane::render
