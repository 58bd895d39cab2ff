// Frame composition: turns two still images and the progress of one frame into
// the 230400 bytes of that frame. Plain standard C++ with no Windows header, so it
// builds and is tested natively as well as for Windows. The painter only: it knows
// nothing of pins, samples or clocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {

constexpr std::int32_t kFrameWidth = 320;
constexpr std::int32_t kFrameHeight = 240;
constexpr std::int32_t kBytesPerPixel = 3;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight * kBytesPerPixel;

enum TransitionKind : std::int32_t { FadeThroughBlack = 0, CrossDissolve = 1, Cut = 2, Black = 3 };

constexpr std::int32_t kTransitionKindCount = 4;
// Indexed by kind, for tools and tests that enumerate the kinds.
extern const char* const kTransitionKindNames[kTransitionKindCount];
// The kind's name, or null for a value outside 0..3.
const char* TransitionKindName(std::int32_t kind);

constexpr int kPercentRows = 101;  // percent 0..100
constexpr int kByteValues = 256;

// Row p, column v holds v * p / 100 with the remainder dropped: row 0 is all zero,
// row 100 the identity, every entry 0..255. Built once, never changed.
class BlendTable {
 public:
  BlendTable();

  std::int32_t At(int row, int value) const { return entries_[row][value]; }
  const std::int32_t* Row(int percent) const { return entries_[percent]; }

 private:
  std::int32_t entries_[kPercentRows][kByteValues];
};

// The frame's progress as a whole percent: not-a-number and negatives count as 0,
// anything above 1 as 1; then progress * 100 in double precision, truncated
// (0.29 gives 28, since 0.29 * 100.0 is 28.999999999999996).
int Percent(double progress);

// The two images of a transition, each kFrameBytes bytes; a null image reads as
// kFrameBytes zero bytes (black).
struct FrameImages {
  const std::uint8_t* from;
  const std::uint8_t* to;
};

// The image itself, or kFrameBytes zero bytes in place of an absent one.
const std::uint8_t* ImageOrBlack(const std::uint8_t* image);

// Every routine writes all kFrameBytes bytes of out and cannot fail.
using ComposeRoutine = void (*)(const BlendTable& table, const FrameImages& images, double progress,
                                std::uint8_t* out);

// From fades to black over the first half, then to fades in from black.
void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out);
// out = T[percent][to] + T[100 - percent][from], each term truncated on its own.
void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out);
// From before the midpoint, to from progress 0.5 on (not-a-number shows from).
void ComposeCut(const BlendTable& table, const FrameImages& images, double progress, std::uint8_t* out);
// All bytes zero.
void ComposeBlack(const BlendTable& table, const FrameImages& images, double progress, std::uint8_t* out);

// The routine of a kind, or null for a kind outside 0..3, which composes nothing.
// The stream looks it up once, when the kind is set.
ComposeRoutine ComposeRoutineFor(std::int32_t kind);

// Runs the kind's routine; an unknown kind leaves out as it was.
void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images, double progress,
                  std::uint8_t* out);

// The table path: one lookup per byte (two and an addition for the dissolve),
// exactly as the composition is defined. The routines above compute the same
// bytes with vector multiplies; tests and benchmarks hold them to these.
namespace reference {
void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out);
void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out);
// A block copy and a block fill are the same on both paths.
using molvane::ComposeBlack;
using molvane::ComposeCut;
ComposeRoutine ComposeRoutineFor(std::int32_t kind);
}  // namespace reference

}  // namespace molvane
