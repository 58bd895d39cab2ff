// The renderer's command line: what to render and where to put it.
#pragma once

#include <string>
#include <vector>

#include "molvane.h"

namespace molvane::render {

enum class FitMode { Letterbox, Crop, Stretch };
// Motion-JPEG, or the frames as the filter makes them (--format's RGB24 or RGB32).
enum class VideoCodec { Mjpeg, Uncompressed };

constexpr double kDefaultDurationSeconds = 1.0;
constexpr double kDefaultIntervalSeconds = 0.04;
constexpr double kDefaultHoldSeconds = 2.0;
constexpr LONG kDefaultKind = CrossDissolve;
constexpr FitMode kDefaultFit = FitMode::Letterbox;
constexpr const wchar_t* kDefaultOutPath = L"transition.avi";
constexpr LONG kDefaultWidth = MOLVANE_FRAME_WIDTH;
constexpr LONG kDefaultHeight = MOLVANE_FRAME_HEIGHT;
constexpr WORD kDefaultBitCount = 24;

constexpr VideoCodec kDefaultCodec = VideoCodec::Mjpeg;
constexpr int kDefaultQuality = 90;  // JPEG quality, 1 to 100

// Where pictures come from, in the order given: a picture or a folder of pictures, or a
// list file naming them one a line.
struct PictureSource {
  std::wstring path;
  bool isList = false;
};

struct RenderOptions {
  std::vector<PictureSource> sources;
  std::wstring fromPath;  // the two pictures of a plain transition; both empty: the built-in pictures
  std::wstring toPath;
  LONG kind = kDefaultKind;  // the first of kinds
  std::vector<LONG> kinds;   // a slideshow's transitions take them in turn
  double holdSeconds = kDefaultHoldSeconds;
  bool holdGiven = false;  // --hold makes a slideshow of any number of pictures
  double durationSeconds = kDefaultDurationSeconds;
  double intervalSeconds = kDefaultIntervalSeconds;
  double framesPerSecond = 0;  // --fps, in place of --interval when above 0
  LONG width = kDefaultWidth;  // --size
  LONG height = kDefaultHeight;
  WORD bitCount = kDefaultBitCount;  // --format: 24 or 32
  bool percentSteps = false;         // --percent-steps: no smooth blend
  FitMode fit = kDefaultFit;
  // The part of the transition to render, in media seconds: --start to --stop.
  double startSeconds = 0.0;
  double stopSeconds = 0.0;  // the duration unless --stop is given
  bool HasRange() const { return startSeconds != 0.0 || stopSeconds != durationSeconds; }
  std::wstring outPath;  // .avi; the default output when no other is asked for
  std::wstring framesDirectory;
  std::wstring sheetPath;
  VideoCodec codec = kDefaultCodec;
  int quality = kDefaultQuality;
  bool overwrite = false;  // --frames may replace the frame files of an earlier run
  bool printGraph = false;
  bool showHelp = false;
};

// Parses arguments after the program name. On failure returns false with one line
// naming the problem in *error (no trailing newline).
bool ParseOptions(int count, const wchar_t* const* arguments, RenderOptions* options, std::string* error);

// How many frames the filter delivers for these settings: one a frame interval (whole
// milliseconds) while the frame's media start is at most the duration (100 ns units).
// Zero when the filter would refuse the values.
int ExpectedFrameCount(double durationSeconds, double intervalSeconds);
// The same for the part from startSeconds to stopSeconds, each truncated to 100 ns as the
// seek to them is (0.6 - 0.4 falls short of 0.2 s; 6000000 - 4000000 units does not).
int ExpectedFrameCount(double startSeconds, double stopSeconds, double intervalSeconds);

// The interval to hand the filter for --interval SECONDS: its whole milliseconds (1.001 is
// 1001 ms, though 1.001 * 1000 falls just short) and half a millisecond more, so that the
// filter's truncation to whole milliseconds lands on them.
double FilterIntervalSeconds(double seconds);
// The frame interval --fps asks for, in 100 ns units: 1e7 / rate rounded to nearest
// (30 gives 333333, 29.97 gives 333667); 0 for a rate that is not a positive number.
long long FrameIntervalForRate(double framesPerSecond);
// The same count of a part for an interval in 100 ns units (--fps).
int ExpectedFrameCountForInterval(double startSeconds, double stopSeconds, long long interval);
// The time between frames the filter is asked for, in 100 ns units: --fps's rate, or
// --interval's whole milliseconds.
long long FrameIntervalUnits(const RenderOptions& options);

// The kind names accepted by --kind, and the name of a kind for messages ("7" for others).
const char* KindName(LONG kind);

extern const char kUsage[];

}  // namespace molvane::render
