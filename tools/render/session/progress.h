// A progress bar on standard error, drawn only when standard error is a terminal.
#pragma once

namespace molvane::render {

class ProgressBar {
 public:
  ProgressBar(int total, bool enabled) : total_(total), enabled_(enabled) {}
  static bool StandardErrorIsTerminal();

  void Update(int done);
  void Finish();  // ends the bar's line, if one was drawn

 private:
  int total_;
  bool enabled_;
  int drawn_ = -1;
};

}  // namespace molvane::render
