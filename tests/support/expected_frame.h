// The frames the filter must deliver, computed here from the kinds' definitions and
// independently of the kernels: what the filter's tests and the renderer's tests
// compare delivered frames with. The arithmetic is written out once, in this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "molvane.h"

namespace molvane::testing {

// The frame a client gets unless it asks for another: 320 x 240 RGB24, rows of 960
// bytes without padding. The size in DirectShow's terms, as allocators and samples
// count bytes.
constexpr int kDefaultFrameWidth = 320;
constexpr int kDefaultFrameHeight = 240;
constexpr int kDefaultFrameStride = kDefaultFrameWidth * 3;
constexpr long kDefaultFrameBytes = static_cast<long>(kDefaultFrameStride) * kDefaultFrameHeight;

// An image of pseudo-random bytes, the same for a seed on every run and architecture.
inline std::vector<std::uint8_t> RandomImage(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image(bytes);
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random());
  return image;
}

// One byte of a cross-dissolve in whole percents: each term truncated on its own.
inline std::uint8_t DissolveByte(int from, int to, int percent) {
  return static_cast<std::uint8_t>(to * percent / 100 + from * (100 - percent) / 100);
}

// One byte of a frame from the kind, the precision and the frame's progress.
class ExpectedBlend {
 public:
  // Progress outside 0..1 counts as the nearer end, not-a-number as 0; the whole
  // percent and the smooth weight (out of 1024) are it scaled and truncated.
  ExpectedBlend(int kind, bool smooth, double progress)
      : kind_(kind), smooth_(smooth), second_(progress >= 0.5) {
    const double clamped = !(progress >= 0) ? 0.0 : progress > 1 ? 1.0 : progress;
    percent_ = static_cast<int>(clamped * 100.0);
    weight_ = static_cast<int>(clamped * 1024.0);
  }

  std::uint8_t operator()(int from, int to) const {
    switch (kind_) {
      case ::FadeThroughBlack:
        if (smooth_) {
          if (weight_ < 512) return static_cast<std::uint8_t>((from * (1024 - 2 * weight_) + 512) / 1024);
          return static_cast<std::uint8_t>((to * (2 * weight_ - 1024) + 512) / 1024);
        }
        if (percent_ < 50) return static_cast<std::uint8_t>(from * (100 - 2 * percent_) / 100);
        return static_cast<std::uint8_t>(to * (2 * percent_ - 100) / 100);
      case ::CrossDissolve:
        // Rounded to nearest: a picture dissolving into itself stays itself.
        if (smooth_) return static_cast<std::uint8_t>((from * (1024 - weight_) + to * weight_ + 512) / 1024);
        return DissolveByte(from, to, percent_);
      case ::Cut:
        return static_cast<std::uint8_t>(second_ ? to : from);
      default:  // Black
        return 0;
    }
  }

 private:
  int kind_;
  bool smooth_;
  bool second_;  // past the midpoint
  int percent_ = 0, weight_ = 0;
};

// The kinds whose every pixel mixes the two images alike, so that uniform images
// give a uniform frame: a test that tells a torn frame by its bytes changes the
// kind among these.
constexpr int kUniformKinds[] = {::FadeThroughBlack, ::CrossDissolve, ::Cut, ::Black};
constexpr int kUniformKindCount = static_cast<int>(sizeof kUniformKinds / sizeof kUniformKinds[0]);

// The whole frame whose media end is mediaEnd in a transition of the duration (both in
// 100 ns units): the filter takes a frame's progress at the end of its interval.
inline std::vector<std::uint8_t> ExpectedFrame(int kind, const std::vector<std::uint8_t>& from,
                                               const std::vector<std::uint8_t>& to, long long mediaEnd,
                                               long long duration, bool smooth = false) {
  const ExpectedBlend blend(kind, smooth, static_cast<double>(mediaEnd) / static_cast<double>(duration));
  std::vector<std::uint8_t> frame(from.size());
  for (std::size_t index = 0; index < frame.size(); ++index) frame[index] = blend(from[index], to[index]);
  return frame;
}

}  // namespace molvane::testing
