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

int SmoothWeight(double progress) {
  double clamped = progress;
  if (!(clamped >= 0.0)) {
    clamped = 0.0;
  } else if (clamped > 1.0) {
    clamped = 1.0;
  }
  // Stored as a double before the truncation, as in Percent; the product by 1024
  // is exact at any precision, so x87 and SSE agree anyway.
  volatile double scaled = clamped * kSmoothWeightSteps;
  return static_cast<int>(scaled);
}

void ComposeCut(const BlendTable&, const FrameImages& images, double progress, std::uint8_t* out,
                std::size_t begin, std::size_t end) {
  // Not-a-number fails the comparison and shows the first image.
  const std::uint8_t* shown = progress >= 0.5 ? images.to : images.from;
  if (shown) {
    std::memcpy(out + begin, shown + begin, end - begin);
  } else {
    std::memset(out + begin, 0, end - begin);
  }
}

void ComposeBlack(const BlendTable&, const FrameImages&, double, std::uint8_t* out, std::size_t begin,
                  std::size_t end) {
  std::memset(out + begin, 0, end - begin);
}

namespace {

constexpr int kHalfway = 50;
constexpr int kSmoothHalfway = kSmoothWeightSteps / 2;

// The fade uses the row falling by two per percent from 100 to 2 over the first
// half, 0 at the midpoint, rising again to 100; and the image of its half. The
// smooth fade does the same with weights out of 1024.
struct FadeStep {
  int row;
  const std::uint8_t* image;  // null: black
};

FadeStep FadeStepAt(int percent, const FrameImages& images) {
  if (percent < kHalfway) return {100 - 2 * percent, images.from};
  return {2 * percent - 100, images.to};
}

FadeStep SmoothFadeStepAt(int weight, const FrameImages& images) {
  if (weight < kSmoothHalfway) return {kSmoothWeightSteps - 2 * weight, images.from};
  return {2 * weight - kSmoothWeightSteps, images.to};
}

ComposeRoutine RoutineOfKind(const ComposeRoutine (&routines)[kTransitionKindCount], std::int32_t kind) {
  if (kind < 0 || kind >= kTransitionKindCount) return nullptr;
  return routines[kind];
}

// A byte of an image that may be absent.
std::uint8_t ByteOf(const std::uint8_t* image, std::size_t i) { return image ? image[i] : 0; }

}  // namespace

namespace reference {

void ComposeFadeThroughBlack(const BlendTable& table, const FrameImages& images, double progress,
                             std::uint8_t* out, std::size_t begin, std::size_t end) {
  const FadeStep step = FadeStepAt(Percent(progress), images);
  const std::int32_t* row = table.Row(step.row);
  for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<std::uint8_t>(row[ByteOf(step.image, i)]);
}

void ComposeCrossDissolve(const BlendTable& table, const FrameImages& images, double progress,
                          std::uint8_t* out, std::size_t begin, std::size_t end) {
  const int percent = Percent(progress);
  const std::int32_t* toRow = table.Row(percent);
  const std::int32_t* fromRow = table.Row(100 - percent);
  for (std::size_t i = begin; i < end; ++i) {
    out[i] = static_cast<std::uint8_t>(toRow[ByteOf(images.to, i)] + fromRow[ByteOf(images.from, i)]);
  }
}

void ComposeSmoothFadeThroughBlack(const BlendTable&, const FrameImages& images, double progress,
                                   std::uint8_t* out, std::size_t begin, std::size_t end) {
  const FadeStep step = SmoothFadeStepAt(SmoothWeight(progress), images);
  for (std::size_t i = begin; i < end; ++i) {
    out[i] =
        static_cast<std::uint8_t>((ByteOf(step.image, i) * step.row + kSmoothHalfway) / kSmoothWeightSteps);
  }
}

void ComposeSmoothCrossDissolve(const BlendTable&, const FrameImages& images, double progress,
                                std::uint8_t* out, std::size_t begin, std::size_t end) {
  const int weight = SmoothWeight(progress);
  for (std::size_t i = begin; i < end; ++i) {
    const int sum = ByteOf(images.from, i) * (kSmoothWeightSteps - weight) + ByteOf(images.to, i) * weight;
    out[i] = static_cast<std::uint8_t>((sum + kSmoothHalfway) / kSmoothWeightSteps);
  }
}

ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision) {
  static const ComposeRoutine percentRoutines[kTransitionKindCount] = {
      ComposeFadeThroughBlack, ComposeCrossDissolve, ComposeCut, ComposeBlack};
  static const ComposeRoutine smoothRoutines[kTransitionKindCount] = {
      ComposeSmoothFadeThroughBlack, ComposeSmoothCrossDissolve, ComposeCut, ComposeBlack};
  return RoutineOfKind(precision == BlendPrecision::Smooth ? smoothRoutines : percentRoutines, kind);
}

}  // namespace reference

namespace {

// The byte kernels of one precision: ScaleBytes and BlendBytes, or their smooth pair.
struct PrecisionKernels {
  void (*scale)(const vector::Kernels&, const std::uint8_t* in, int weight, std::uint8_t* out,
                std::size_t length);
  void (*blend)(const vector::Kernels&, const std::uint8_t* to, const std::uint8_t* from, int weight,
                std::uint8_t* out, std::size_t length);
  int fullWeight;  // the weight that shows an image whole
};

constexpr PrecisionKernels kPercentKernels = {vector::ScaleBytes, vector::BlendBytes, 100};
constexpr PrecisionKernels kSmoothKernels = {vector::SmoothScaleBytes, vector::SmoothBlendBytes,
                                             kSmoothWeightSteps};

// An absent image is zero bytes: its term of a dissolve drops out.
void DissolveRange(const PrecisionKernels& precision, const FrameImages& images, int weight,
                   std::uint8_t* out, std::size_t begin, std::size_t end) {
  const vector::Kernels& kernels = vector::SelectedKernels();
  const std::size_t length = end - begin;
  if (images.from && images.to) {
    precision.blend(kernels, images.to + begin, images.from + begin, weight, out + begin, length);
  } else if (images.to) {
    precision.scale(kernels, images.to + begin, weight, out + begin, length);
  } else if (images.from) {
    precision.scale(kernels, images.from + begin, precision.fullWeight - weight, out + begin, length);
  } else {
    std::memset(out + begin, 0, length);
  }
}

void FadeRange(const PrecisionKernels& precision, const FadeStep& step, std::uint8_t* out, std::size_t begin,
               std::size_t end) {
  if (step.image) {
    precision.scale(vector::SelectedKernels(), step.image + begin, step.row, out + begin, end - begin);
  } else {
    std::memset(out + begin, 0, end - begin);
  }
}

}  // namespace

// The vector path ignores the table: the kernels compute its entries exactly.
void ComposeFadeThroughBlack(const BlendTable&, const FrameImages& images, double progress, std::uint8_t* out,
                             std::size_t begin, std::size_t end) {
  FadeRange(kPercentKernels, FadeStepAt(Percent(progress), images), out, begin, end);
}

void ComposeCrossDissolve(const BlendTable&, const FrameImages& images, double progress, std::uint8_t* out,
                          std::size_t begin, std::size_t end) {
  DissolveRange(kPercentKernels, images, Percent(progress), out, begin, end);
}

void ComposeSmoothFadeThroughBlack(const BlendTable&, const FrameImages& images, double progress,
                                   std::uint8_t* out, std::size_t begin, std::size_t end) {
  FadeRange(kSmoothKernels, SmoothFadeStepAt(SmoothWeight(progress), images), out, begin, end);
}

void ComposeSmoothCrossDissolve(const BlendTable&, const FrameImages& images, double progress,
                                std::uint8_t* out, std::size_t begin, std::size_t end) {
  DissolveRange(kSmoothKernels, images, SmoothWeight(progress), out, begin, end);
}

ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision) {
  static const ComposeRoutine percentRoutines[kTransitionKindCount] = {
      ComposeFadeThroughBlack, ComposeCrossDissolve, ComposeCut, ComposeBlack};
  static const ComposeRoutine smoothRoutines[kTransitionKindCount] = {
      ComposeSmoothFadeThroughBlack, ComposeSmoothCrossDissolve, ComposeCut, ComposeBlack};
  return RoutineOfKind(precision == BlendPrecision::Smooth ? smoothRoutines : percentRoutines, kind);
}

void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images, double progress,
                  std::uint8_t* out, std::size_t begin, std::size_t end, BlendPrecision precision) {
  if (ComposeRoutine routine = ComposeRoutineFor(kind, precision))
    routine(table, images, progress, out, begin, end);
}

}  // namespace molvane
