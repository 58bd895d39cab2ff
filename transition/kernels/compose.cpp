// The blend table, the percent of a frame, the kind tables and the routines of
// both paths. The byte kernels of the vector path are in compose_vector.cpp and
// the files of each instruction set.
#include "compose.h"

#include <cstring>

#include "compose_vector.h"

namespace molvane {

const char* const kTransitionKindNames[kTransitionKindCount] = {"FadeThroughBlack", "CrossDissolve", "Cut",
                                                                "Black"};

const char* TransitionKindName(std::int32_t kind) {
  if (kind < 0 || kind >= kTransitionKindCount) return nullptr;
  return kTransitionKindNames[kind];
}

// A running sum per row gives v * p / 100 without a multiplication per entry.
BlendTable::BlendTable() {
  for (int percent = 0; percent < kPercentRows; ++percent) {
    std::int32_t sum = 0;
    for (int value = 0; value < kByteValues; ++value) {
      entries_[percent][value] = sum / 100;
      sum += percent;
    }
  }
}

int Percent(double progress) {
  double clamped = progress;
  if (!(clamped >= 0.0)) {
    clamped = 0.0;
  } else if (clamped > 1.0) {
    clamped = 1.0;
  }
  // Stored as a double before the truncation: 32-bit x87 code would otherwise
  // truncate the wider product (29 instead of 28 for 0.29). The product itself is
  // exact in x87's 64-bit mantissa, so the store rounds only once.
  volatile double scaled = clamped * 100.0;
  return static_cast<int>(scaled);
}

const std::uint8_t* ImageOrBlack(const std::uint8_t* image) {
  static std::uint8_t blackFrame[kFrameBytes];  // zero-initialised, never written
  return image != nullptr ? image : blackFrame;
}

void ComposeCut(const BlendTable&, const FrameImages& images, double progress, std::uint8_t* out) {
  // Not-a-number fails the comparison and shows the first image.
  const std::uint8_t* shown = progress >= 0.5 ? images.to : images.from;
  std::memcpy(out, ImageOrBlack(shown), kFrameBytes);
}

void ComposeBlack(const BlendTable&, const FrameImages&, double, std::uint8_t* out) {
  std::memset(out, 0, kFrameBytes);
}

namespace {

constexpr int kHalfway = 50;

// The fade uses the row falling by two per percent from 100 to 2 over the first
// half, 0 at the midpoint, rising again to 100; and the image of its half.
struct FadeStep {
  int row;
  const std::uint8_t* image;
};

FadeStep FadeStepAt(int percent, const FrameImages& images) {
  if (percent < kHalfway) return {100 - 2 * percent, images.from};
  return {2 * percent - 100, images.to};
}

ComposeRoutine RoutineOfKind(const ComposeRoutine (&routines)[kTransitionKindCount], std::int32_t kind) {
  if (kind < 0 || kind >= kTransitionKindCount) return nullptr;
  return routines[kind];
}

}  // namespace

namespace reference {

void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out) {
  const FadeStep step = FadeStepAt(Percent(progress), images);
  const std::int32_t* row = table.Row(step.row);
  const std::uint8_t* image = ImageOrBlack(step.image);
  for (std::size_t i = 0; i < kFrameBytes; ++i) out[i] = static_cast<std::uint8_t>(row[image[i]]);
}

void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out) {
  const int percent = Percent(progress);
  const std::int32_t* toRow = table.Row(percent);
  const std::int32_t* fromRow = table.Row(100 - percent);
  const std::uint8_t* to = ImageOrBlack(images.to);
  const std::uint8_t* from = ImageOrBlack(images.from);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    out[i] = static_cast<std::uint8_t>(toRow[to[i]] + fromRow[from[i]]);
  }
}

ComposeRoutine ComposeRoutineFor(std::int32_t kind) {
  static const ComposeRoutine routines[kTransitionKindCount] = {ComposeFadeThroughBlack, ComposeCrossDissolve,
                                                                ComposeCut, ComposeBlack};
  return RoutineOfKind(routines, kind);
}

}  // namespace reference

// The vector path ignores the table: the kernels compute its entries exactly.
void ComposeFadeThroughBlack(const BlendTable&, const FrameImages& images, double progress,
                             std::uint8_t* out) {
  const FadeStep step = FadeStepAt(Percent(progress), images);
  vector::ScaleBytes(vector::SelectedKernels(), ImageOrBlack(step.image), step.row, out, kFrameBytes);
}

void ComposeCrossDissolve(const BlendTable&, const FrameImages& images, double progress, std::uint8_t* out) {
  vector::BlendBytes(vector::SelectedKernels(), ImageOrBlack(images.to), ImageOrBlack(images.from),
                     Percent(progress), out, kFrameBytes);
}

ComposeRoutine ComposeRoutineFor(std::int32_t kind) {
  static const ComposeRoutine routines[kTransitionKindCount] = {ComposeFadeThroughBlack, ComposeCrossDissolve,
                                                                ComposeCut, ComposeBlack};
  return RoutineOfKind(routines, kind);
}

void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images, double progress,
                  std::uint8_t* out) {
  if (ComposeRoutine routine = ComposeRoutineFor(kind)) routine(table, images, progress, out);
}

}  // namespace molvane
