// The renderer's command line: what to render and where to put it.
#pragma once

#include <string>

#include "molvane.h"

namespace molvane::render {

enum class FitMode { Letterbox, Crop, Stretch };

constexpr double kDefaultDurationSeconds = 1.0;
constexpr double kDefaultIntervalSeconds = 0.04;
constexpr LONG kDefaultKind = CrossDissolve;
constexpr FitMode kDefaultFit = FitMode::Letterbox;
constexpr const wchar_t* kDefaultOutPath = L"transition.avi";
constexpr LONG kDefaultWidth = MOLVANE_FRAME_WIDTH;
constexpr LONG kDefaultHeight = MOLVANE_FRAME_HEIGHT;
constexpr WORD kDefaultBitCount = 24;

struct RenderOptions {
  std::wstring fromPath;  // both empty: the built-in pictures
  std::wstring toPath;
  LONG kind = kDefaultKind;
  double durationSeconds = kDefaultDurationSeconds;
  double intervalSeconds = kDefaultIntervalSeconds;
  double framesPerSecond = 0;  // --fps, in place of --interval when above 0
  LONG width = kDefaultWidth;  // --size
  LONG height = kDefaultHeight;
  WORD bitCount = kDefaultBitCount;  // --format: 24 or 32
  bool percentSteps = false;         // --percent-steps: no smooth blend
  FitMode fit = kDefaultFit;
  std::wstring outPath;  // .avi; the default output when no other is asked for
  std::wstring framesDirectory;
  std::wstring sheetPath;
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

// The frame interval --fps asks for, in 100 ns units: 1e7 / rate rounded to nearest
// (30 gives 333333, 29.97 gives 333667); 0 for a rate that is not a positive number.
long long FrameIntervalForRate(double framesPerSecond);
// The same count as ExpectedFrameCount for an interval in 100 ns units.
int ExpectedFrameCountForInterval(double durationSeconds, long long interval);

// The kind names accepted by --kind, and the name of a kind for messages ("7" for others).
const char* KindName(LONG kind);

extern const char kUsage[];

}  // namespace molvane::render
