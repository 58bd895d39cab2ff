// The renderer's command line: what to render and where to put it.
#pragma once

#include <string>

#include "molvane.h"

namespace molvane::render {

enum class FitMode { Letterbox, Crop, Stretch };
enum class VideoCodec { Mjpeg, Rgb24 };

constexpr double kDefaultDurationSeconds = 1.0;
constexpr double kDefaultIntervalSeconds = 0.04;
constexpr LONG kDefaultKind = CrossDissolve;
constexpr FitMode kDefaultFit = FitMode::Letterbox;
constexpr const wchar_t* kDefaultOutPath = L"transition.avi";
constexpr VideoCodec kDefaultCodec = VideoCodec::Mjpeg;
constexpr int kDefaultQuality = 90;  // JPEG quality, 1 to 100

struct RenderOptions {
  std::wstring fromPath;  // both empty: the built-in pictures
  std::wstring toPath;
  LONG kind = kDefaultKind;
  double durationSeconds = kDefaultDurationSeconds;
  double intervalSeconds = kDefaultIntervalSeconds;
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

// The kind names accepted by --kind, and the name of a kind for messages ("7" for others).
const char* KindName(LONG kind);

extern const char kUsage[];

}  // namespace molvane::render
