// Choice of the kernel set, the portable kernels, and the percent 0 and 100 cases
// that every set shares.
#include "compose_vector.h"

#include <cstdlib>
#include <cstring>

#include "x86_features.h"

namespace molvane {
namespace vector {
namespace {

// Each byte is read before its own position is written, so out may be the same buffer as in; a
// length of zero writes nothing.
void ScalePortable(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint16_t multiplier) {
  for (std::size_t i = 0; i < length; ++i) out[i] = MultiplyHigh(in[i], multiplier);
}

void BlendPortable(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out, std::size_t length,
                   std::uint16_t toMultiplier, std::uint16_t fromMultiplier) {
  for (std::size_t i = 0; i < length; ++i) {
    // The sum fits a byte because the two percents add up to 100 and each term is truncated: 255
    // with 255 at 50 percent gives 127 + 127 = 254.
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
  // The kernel signature takes to first, SmoothBlendByte takes from first; swapping them would run
  // the blend backwards.
  for (std::size_t i = 0; i < length; ++i) out[i] = SmoothBlendByte(from[i], to[i], weight);
}

void SmoothBlendWeightsPortable(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                                std::size_t length, const std::int16_t* multipliers) {
  for (std::size_t i = 0; i < length; ++i) {
    // A multiplier of 16384 gives weight 512, so from 10 and to 21 yield (5120 + 10752 + 512) /
    // 1024 = 16, the tie at 15.5 rounded up.
    out[i] = SmoothBlendByte(from[i], to[i], WeightOfMultiplier(multipliers[i]));
  }
}

}  // namespace

const Kernels kPortableKernels = {"portable",          ScalePortable,       BlendPortable,
                                  SmoothScalePortable, SmoothBlendPortable, SmoothBlendWeightsPortable};

KernelSets BuiltKernels() {
  KernelSets built = {{&kPortableKernels}, 1};
#if defined(MOLVANE_X86_KERNELS)
  // With these three the array is full: another set needs a larger kMaxKernelSets.
  built.sets[built.count++] = &kSse2Kernels;
  built.sets[built.count++] = &kAvx2Kernels;
  built.sets[built.count++] = &kAvx512Kernels;
#endif
  return built;
}

KernelSets SupportedKernels() {
  KernelSets supported = {{&kPortableKernels}, 1};
#if defined(MOLVANE_X86_KERNELS)
  // SSE2 is the floor of every x86 build; the wider sets count only where the
  // system also saves their registers.
  supported.sets[supported.count++] = &kSse2Kernels;
  const X86Features features = FeaturesOf(ReadX86Registers());
  // Appended in order of width, because ChooseKernels takes the last entry as the widest.
  if (features.avx2) supported.sets[supported.count++] = &kAvx2Kernels;
  if (features.avx512bw) supported.sets[supported.count++] = &kAvx512Kernels;
#endif
  return supported;
}

KernelChoice ChooseKernels(const char* request, const KernelSets& supported) {
  // Needs at least one entry, which the portable set provides in both lists.
  const Kernels* const widest = supported.sets[supported.count - 1];
  if (!request || request[0] == '\0') return {widest, KernelChoiceReason::Widest};
  for (int set = 0; set < supported.count; ++set) {
    // The match is exact and case-sensitive: "AVX2" ends as Unknown.
    if (std::strcmp(supported.sets[set]->name, request) == 0) {
      return {supported.sets[set], KernelChoiceReason::Requested};
    }
  }
  // The supported sets have been searched by now, so a name found here is built but cannot run;
  // this pass decides only the reason, not the set.
  const KernelSets built = BuiltKernels();
  for (int set = 0; set < built.count; ++set) {
    if (std::strcmp(built.sets[set]->name, request) == 0) return {widest, KernelChoiceReason::Unsupported};
  }
  return {widest, KernelChoiceReason::Unknown};
}

const KernelChoice& SelectedKernelChoice() {
  // The static is initialised once, even with concurrent first callers, and later changes to the
  // variable have no effect. The temporary list may go, since the choice points to a
  // namespace-scope set.
  static const KernelChoice choice = ChooseKernels(std::getenv(kKernelSetVariable), SupportedKernels());
  return choice;
}

const Kernels& SelectedKernels() { return *SelectedKernelChoice().kernels; }

void ScaleBytes(const Kernels& kernels, const std::uint8_t* in, int percent, std::uint8_t* out,
                std::size_t length) {
  if (percent <= 0) {
    std::memset(out, 0, length);
  } else if (percent >= kFullPercent) {
    // Full percent must not reach the kernel: its multiplier, 65536, would wrap to 0 in 16 bits
    // and give black. memmove allows out to be in.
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
    // At percent 30, to 200 and from 100 give 60 + 70 = 130.
    kernels.blend(to, from, out, length, Multiplier(percent), Multiplier(kFullPercent - percent));
  }
}

void SmoothScaleBytes(const Kernels& kernels, const std::uint8_t* in, int weight, std::uint8_t* out,
                      std::size_t length) {
  if (weight <= 0) {
    std::memset(out, 0, length);
  } else if (weight >= kFullWeight) {
    // Weight 1024 stays out of the kernels because 32 * 1024 is negative as a signed 16-bit lane.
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
    // Here weight is 1..1023, so 32 * weight is at most 32736 and stays positive.
    kernels.smoothBlend(to, from, out, length, static_cast<std::uint16_t>(weight));
  }
}

}  // namespace vector
}  // namespace molvane
