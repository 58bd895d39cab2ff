// Choice of the kernel set, the portable kernels, and the percent 0 and 100 cases
// that every set shares.
#include "compose_vector.h"

#include <cstring>

namespace molvane {
namespace vector {
namespace {

void ScalePortable(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint16_t multiplier) {
  for (std::size_t i = 0; i < length; ++i) out[i] = MultiplyHigh(in[i], multiplier);
}

void BlendPortable(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out, std::size_t length,
                   std::uint16_t toMultiplier, std::uint16_t fromMultiplier) {
  for (std::size_t i = 0; i < length; ++i) {
    out[i] =
        static_cast<std::uint8_t>(MultiplyHigh(to[i], toMultiplier) + MultiplyHigh(from[i], fromMultiplier));
  }
}

void SmoothScalePortable(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                         std::uint16_t weight) {
  for (std::size_t i = 0; i < length; ++i) out[i] = SmoothScaleByte(in[i], weight);
}

void SmoothBlendPortable(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                         std::size_t length, std::uint16_t weight) {
  for (std::size_t i = 0; i < length; ++i) out[i] = SmoothBlendByte(from[i], to[i], weight);
}

}  // namespace

const Kernels kPortableKernels = {"portable", ScalePortable, BlendPortable, SmoothScalePortable,
                                  SmoothBlendPortable};

KernelSets SupportedKernels() {
  KernelSets supported = {{&kPortableKernels}, 1};
#if defined(MOLVANE_X86_KERNELS)
  // SSE2 is the floor of every x86 build. AVX2 counts only where the system also
  // saves the wide registers (OSXSAVE, XCR0).
  supported.sets[supported.count++] = &kSse2Kernels;
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) supported.sets[supported.count++] = &kAvx2Kernels;
#endif
  return supported;
}

const Kernels& SelectedKernels() {
  static const Kernels* const selected = [] {
    const KernelSets supported = SupportedKernels();
    return supported.sets[supported.count - 1];
  }();
  return *selected;
}

void ScaleBytes(const Kernels& kernels, const std::uint8_t* in, int percent, std::uint8_t* out,
                std::size_t length) {
  if (percent <= 0) {
    std::memset(out, 0, length);
  } else if (percent >= kFullPercent) {
    std::memmove(out, in, length);
  } else {
    kernels.scale(in, out, length, Multiplier(percent));
  }
}

void BlendBytes(const Kernels& kernels, const std::uint8_t* to, const std::uint8_t* from, int percent,
                std::uint8_t* out, std::size_t length) {
  if (percent <= 0) {
    std::memmove(out, from, length);
  } else if (percent >= kFullPercent) {
    std::memmove(out, to, length);
  } else {
    kernels.blend(to, from, out, length, Multiplier(percent), Multiplier(kFullPercent - percent));
  }
}

void SmoothScaleBytes(const Kernels& kernels, const std::uint8_t* in, int weight, std::uint8_t* out,
                      std::size_t length) {
  if (weight <= 0) {
    std::memset(out, 0, length);
  } else if (weight >= kFullWeight) {
    std::memmove(out, in, length);
  } else {
    kernels.smoothScale(in, out, length, static_cast<std::uint16_t>(weight));
  }
}

void SmoothBlendBytes(const Kernels& kernels, const std::uint8_t* to, const std::uint8_t* from, int weight,
                      std::uint8_t* out, std::size_t length) {
  if (weight <= 0) {
    std::memmove(out, from, length);
  } else if (weight >= kFullWeight) {
    std::memmove(out, to, length);
  } else {
    kernels.smoothBlend(to, from, out, length, static_cast<std::uint16_t>(weight));
  }
}

}  // namespace vector
}  // namespace molvane
