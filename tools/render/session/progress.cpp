#include "progress.h"

#include <io.h>

#include <cstdio>
#include <string>

namespace molvane::render {
namespace {
constexpr int kBarWidth = 40;
}

bool ProgressBar::StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void ProgressBar::Update(int done) {
  if (!enabled_ || done == drawn_) return;
  drawn_ = done;
  const int shown = total_ > 0 ? (done > total_ ? total_ : done) : 0;
  const int filled = total_ > 0 ? shown * kBarWidth / total_ : 0;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(stderr, "\r[%s] %d/%d frames", bar.c_str(), done, total_);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (enabled_ && drawn_ >= 0) std::fputc('\n', stderr);
  drawn_ = -1;
}

}  // namespace molvane::render
