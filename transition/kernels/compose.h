// Frame composition: turns two still images and the progress of one frame into
// the bytes of that frame, of any size, by byte ranges that may run on several
// threads. Plain standard C++ with no Windows header, so it builds and is tested
// natively as well as for Windows. The painter only: it knows nothing of pins,
// samples or clocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {

// The default frame: 320 x 240 RGB24.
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

// The smooth blend's steps: a weight 0..kSmoothWeightSteps out of kSmoothWeightSteps.
constexpr int kSmoothWeightSteps = 1024;

// The frame's progress as a smooth weight: clamped as Percent, then
// progress * 1024 truncated (a product by a power of two, exact in any precision).
int SmoothWeight(double progress);

// How finely a dissolve or a fade follows the progress: in whole percents
// through the blend table (every byte's term truncated on its own), or in steps
// of 1/1024 with each byte rounded to nearest.
enum class BlendPrecision : std::int32_t { WholePercent = 0, Smooth = 1 };

// The two images of a transition, each a whole frame of the size being composed;
// a null image reads as a frame of zero bytes (black).
struct FrameImages {
  const std::uint8_t* from;
  const std::uint8_t* to;
};

// A routine writes bytes [begin, end) of out, a whole frame, from the same bytes
// of the images, and cannot fail. Ranges of one frame may be composed at once on
// several threads: a routine reads only its range and writes only its range.
using ComposeRoutine = void (*)(const BlendTable& table, const FrameImages& images, double progress,
                                std::uint8_t* out, std::size_t begin, std::size_t end);

// From fades to black over the first half, then to fades in from black.
void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out, std::size_t begin, std::size_t end);
// out = T[percent][to] + T[100 - percent][from], each term truncated on its own.
void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out, std::size_t begin, std::size_t end);
// From before the midpoint, to from progress 0.5 on (not-a-number shows from).
void ComposeCut(const BlendTable& table, const FrameImages& images, double progress, std::uint8_t* out,
                std::size_t begin, std::size_t end);
// All bytes zero.
void ComposeBlack(const BlendTable& table, const FrameImages& images, double progress, std::uint8_t* out,
                  std::size_t begin, std::size_t end);

// The smooth blend, w = SmoothWeight(progress): a dissolve gives
// (from * (1024 - w) + to * w + 512) / 1024 truncated, the exact value rounded to
// nearest with ties up, so an image dissolving into itself stays itself. The
// fade scales from by 1024 - 2w before the midpoint (w < 512) and to by 2w - 1024
// from it on, with the same rounding: (image * s + 512) / 1024.
void ComposeSmoothFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                                   std::uint8_t* out, std::size_t begin, std::size_t end);
void ComposeSmoothCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                                std::uint8_t* out, std::size_t begin, std::size_t end);

// The routine of a kind at a precision, or null for a kind outside 0..3, which
// composes nothing. Cut and Black are the same at both precisions. The stream
// looks it up once, when the kind or the precision is set.
ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision = BlendPrecision::WholePercent);

// Runs the kind's routine over [begin, end); an unknown kind leaves out as it was.
void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images, double progress,
                  std::uint8_t* out, std::size_t begin, std::size_t end,
                  BlendPrecision precision = BlendPrecision::WholePercent);

// The reference path: one table lookup per byte (two and an addition for the
// dissolve), and for the smooth blend the integer formula byte by byte, exactly
// as the composition is defined. The routines above compute the same bytes with
// vector multiplies; tests and benchmarks hold them to these.
namespace reference {
void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out, std::size_t begin, std::size_t end);
void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out, std::size_t begin, std::size_t end);
void ComposeSmoothFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                                   std::uint8_t* out, std::size_t begin, std::size_t end);
void ComposeSmoothCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                                std::uint8_t* out, std::size_t begin, std::size_t end);
// A block copy and a block fill are the same on both paths.
using molvane::ComposeBlack;
using molvane::ComposeCut;
ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision = BlendPrecision::WholePercent);
}  // namespace reference

}  // namespace molvane
