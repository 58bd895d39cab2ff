/*
 * Keeps one line on standard error up to date by returning to its start and writing over it.
 * Update hands the count and the elapsed time to ProgressLine, which does the arithmetic, and
 * Finish moves on to a new line.
 */
#include "progress.h"

#include <io.h>
#include <windows.h>

#include <cmath>
#include <cstdio>

namespace molvane::render {
namespace {
// Narrow enough for the longest line to fit in 80 columns, where a wrapped line would
// start a new one at every redraw.
constexpr int kBarWidth = 20;
}  // namespace

std::string ClockTime(double seconds) {
  // Negative values and NaN both fail the comparison and give 0. Rounding comes before the split,
  // so 59.6 reads "1:00" and not "0:60".
  const long long whole = seconds > 0 ? static_cast<long long>(std::llround(seconds)) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string ProgressLine(int done, int total, const std::string& unit, double elapsedSeconds) {
  // Clamped so that the count of dots below cannot go negative; the text still states the real
  // count. A total of 0 gives an empty bar instead of a division by zero.
  const int shown = total > 0 ? (done > total ? total : done) : 0;
  const int filled = total > 0 ? static_cast<int>(1LL * shown * kBarWidth / total) : 0;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total) + " " + unit + ", " +
                     ClockTime(elapsedSeconds) + " elapsed";
  // 12 of 200 after 3 seconds leaves 3 * 188 / 12 = 47 seconds.
  if (shown > 0 && shown < total)
    line += ", " + ClockTime(elapsedSeconds * (total - shown) / shown) + " left";
  return line;
}

ProgressBar::ProgressBar(int total, bool enabled, std::string unit)
    : total_(total), enabled_(enabled), unit_(std::move(unit)), startMilliseconds_(GetTickCount64()) {}

bool ProgressBar::StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void ProgressBar::Update(int done) {
  // drawn_ starts at -1, so an Update(0) is drawn too.
  if (!enabled_ || done == drawn_) return;
  drawn_ = done;
  const double elapsed = double(GetTickCount64() - startMilliseconds_) / 1000;
  std::string line = ProgressLine(done, total_, unit_, elapsed);
  // Spaces over the end of a longer line drawn before.
  const std::size_t length = line.size();
  if (length < drawnLength_) line += std::string(drawnLength_ - length, ' ');
  drawnLength_ = length;
  // No newline is written, so the flush is what makes the line appear at once.
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (enabled_ && drawn_ >= 0) std::fputc('\n', stderr);
  // Back to the starting state, so a second Finish prints nothing.
  drawn_ = -1;
  drawnLength_ = 0;
}

}  // namespace molvane::render
