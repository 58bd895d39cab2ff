// A progress bar on standard error, drawn only when standard error is a terminal: what is
// counted, the time since the bar began and, once something is done, the time left at the
// pace so far.
#pragma once

#include <string>

namespace molvane::render {

constexpr const char* kFramesUnit = "frames";
constexpr const char* kCheckingUnit = "pictures checked";

// "[####....] 12/200 frames, 0:03 elapsed, 0:47 left" (nothing left once all is done,
// no estimate before the first is).
std::string ProgressLine(int done, int total, const std::string& unit, double elapsedSeconds);
// "0:07", "12:34", "1:02:03".
std::string ClockTime(double seconds);

class ProgressBar {
 public:
  ProgressBar(int total, bool enabled, std::string unit = kFramesUnit);
  static bool StandardErrorIsTerminal();

  void Update(int done);
  void Finish();  // ends the bar's line, if one was drawn

 private:
  int total_;
  bool enabled_;
  std::string unit_;
  unsigned long long startMilliseconds_;
  int drawn_ = -1;
  std::size_t drawnLength_ = 0;
};

}  // namespace molvane::render
