// The vector path of the composition: byte kernels that compute v * p / 100
// (remainder dropped) with one 16-bit multiply-high per byte instead of a table
// lookup. For every v <= 255 and 1 <= p <= 99, floor(v * p / 100) equals
// (v * M) >> 16 with M = ceil(65536 * p / 100); p = 0 is a fill with zero and
// p = 100 a copy. The smooth kernels compute a + round((b - a) * w / 1024) for
// weights 1..1023 with a rounding multiply of the signed difference by 32w
// (w = 0 and 1024 are copies), which equals (a * (1024 - w) + b * w + 512) >> 10. Each instruction set has
// its own translation unit, compiled for it alone; the widest one the processor runs is chosen once, on first
// use, unless kKernelSetVariable asks for another.
//
// This header is included by those translation units, so it holds declarations
// and internal-linkage helpers only: an inline function with external linkage
// compiled with -mavx2 could be the copy the linker keeps for every caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {
namespace vector {

constexpr int kFullPercent = 100;

// M = ceil(65536 * p / 100), for 1 <= p <= 99.
static constexpr std::uint16_t Multiplier(int percent) {
  return static_cast<std::uint16_t>((65536u * static_cast<std::uint32_t>(percent) + 99u) / 100u);
}

// (v * M) >> 16: v * p / 100 for the percent that gave M.
static constexpr std::uint8_t MultiplyHigh(std::uint8_t value, std::uint16_t multiplier) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) * multiplier) >> 16);
}

// out[i] = MultiplyHigh(in[i], multiplier), for any length and alignment.
using ScaleKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                             std::uint16_t multiplier);
// out[i] = MultiplyHigh(to[i], toMultiplier) + MultiplyHigh(from[i], fromMultiplier),
// for multipliers of two percents adding up to 100.
using BlendKernel = void (*)(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                             std::size_t length, std::uint16_t toMultiplier, std::uint16_t fromMultiplier);

// The smooth blend's weight steps and its exact bytes, as the kernels must give them.
constexpr int kFullWeight = 1024;

// (value * weight + 512) >> 10: value * weight / 1024 rounded to nearest, ties up.
static constexpr std::uint8_t SmoothScaleByte(std::uint8_t value, int weight) {
  return static_cast<std::uint8_t>((value * weight + kFullWeight / 2) / kFullWeight);
}
// (from * (1024 - weight) + to * weight + 512) >> 10, for weight 0..1024.
static constexpr std::uint8_t SmoothBlendByte(std::uint8_t from, std::uint8_t to, int weight) {
  return static_cast<std::uint8_t>((from * (kFullWeight - weight) + to * weight + kFullWeight / 2) /
                                   kFullWeight);
}

// out[i] = SmoothScaleByte(in[i], weight), for weight 1..1023.
using SmoothScaleKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                   std::uint16_t weight);
// out[i] = SmoothBlendByte(from[i], to[i], weight), for weight 1..1023.
using SmoothBlendKernel = void (*)(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                                   std::size_t length, std::uint16_t weight);

// A weight of its own for every byte, as the band of a soft edge needs: the byte's
// rounding multiplier 32 * weight, with 32767 for the whole weight 1024 (the
// rounding multiply of a difference of at most 255 by 32767 gives the difference
// itself, so 32767 stands exactly for 32768).
static constexpr std::int16_t WeightMultiplier(int weight) {
  return static_cast<std::int16_t>(weight >= kFullWeight ? 32767 : 32 * weight);
}
static constexpr int WeightOfMultiplier(std::int16_t multiplier) {
  return multiplier == 32767 ? kFullWeight : multiplier / 32;
}

// out[i] = SmoothBlendByte(from[i], to[i], w) for the weight w of multipliers[i],
// 0..1024.
using SmoothBlendWeightsKernel = void (*)(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                                          std::size_t length, const std::int16_t* multipliers);

struct Kernels {
  const char* name;
  ScaleKernel scale;
  BlendKernel blend;
  SmoothScaleKernel smoothScale;
  SmoothBlendKernel smoothBlend;
  SmoothBlendWeightsKernel smoothBlendWeights;
};

extern const Kernels kPortableKernels;  // plain C++: the kernels of processors other than x86
// Built for x86 only (MOLVANE_X86_KERNELS).
extern const Kernels kSse2Kernels;    // compose_sse2.cpp: every x86 build has SSE2
extern const Kernels kAvx2Kernels;    // compose_avx2.cpp: where processor and system run AVX2
extern const Kernels kAvx512Kernels;  // compose_avx512.cpp: where they run AVX-512 F and BW

constexpr int kMaxKernelSets = 4;

// A list of kernel sets, the portable one first and the widest last.
struct KernelSets {
  const Kernels* sets[kMaxKernelSets];
  int count;
};
// Every set this build holds, whether the processor runs it or not.
KernelSets BuiltKernels();
// The sets this processor and its system run.
KernelSets SupportedKernels();

// The environment variable that forces a narrower set than the widest supported
// one, for tests and benchmarks: the name of a set ("portable", "sse2", "avx2",
// "avx512"). A set the processor cannot run, or a name of no set, is refused and
// the widest supported set chosen.
constexpr const char* kKernelSetVariable = "MOLVANE_KERNEL_SET";

enum class KernelChoiceReason {
  Widest,       // nothing requested: the widest supported set
  Requested,    // the set requested
  Unsupported,  // the set requested is built but not supported here: the widest instead
  Unknown,      // the request names no set: the widest instead
};

struct KernelChoice {
  const Kernels* kernels;
  KernelChoiceReason reason;
};

// The set a request (null or empty for none) gives among the supported sets.
KernelChoice ChooseKernels(const char* request, const KernelSets& supported);

// The choice of this process: the request of kKernelSetVariable among the
// supported sets, made on the first call and kept.
const KernelChoice& SelectedKernelChoice();
// Its set.
const Kernels& SelectedKernels();

// out[i] = in[i] * percent / 100 for percent 0..100. Buffers of any alignment;
// out either is in or does not overlap it.
void ScaleBytes(const Kernels& kernels, const std::uint8_t* in, int percent, std::uint8_t* out,
                std::size_t length);
// out[i] = to[i] * percent / 100 + from[i] * (100 - percent) / 100, each term
// truncated on its own, for percent 0..100.
void BlendBytes(const Kernels& kernels, const std::uint8_t* to, const std::uint8_t* from, int percent,
                std::uint8_t* out, std::size_t length);

// out[i] = SmoothScaleByte(in[i], weight) for weight 0..1024; buffers as ScaleBytes.
void SmoothScaleBytes(const Kernels& kernels, const std::uint8_t* in, int weight, std::uint8_t* out,
                      std::size_t length);
// out[i] = SmoothBlendByte(from[i], to[i], weight) for weight 0..1024.
void SmoothBlendBytes(const Kernels& kernels, const std::uint8_t* to, const std::uint8_t* from, int weight,
                      std::uint8_t* out, std::size_t length);

// out[i] = SmoothBlendByte(from[i], to[i], w) for the weight w of multipliers[i]
// (WeightMultiplier's); out does not overlap the inputs.
inline void SmoothBlendWeightedBytes(const Kernels& kernels, const std::uint8_t* to, const std::uint8_t* from,
                                     const std::int16_t* multipliers, std::uint8_t* out, std::size_t length) {
  kernels.smoothBlendWeights(to, from, out, length, multipliers);
}

}  // namespace vector
}  // namespace molvane
