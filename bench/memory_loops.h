// The memory-traffic baselines of the kernel benchmark: a copy loop and a loop
// that reads two buffers and writes a third (out = a | b), vectorised and
// unrolled, so the kernels can be compared with the cost of moving their bytes.
// Written once over the lane operations of an instruction set; each set's file
// instantiates them with the operations its kernels use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane {
namespace bench {

using CopyLoop = void (*)(const std::uint8_t* in, std::uint8_t* out, std::size_t length);
using OrLoop = void (*)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t length);

struct MemoryLoops {
  const char* name;
  CopyLoop copy;
  OrLoop orBytes;
};

extern const MemoryLoops kSse2MemoryLoops;
extern const MemoryLoops kAvx2MemoryLoops;
extern const MemoryLoops kAvx512MemoryLoops;  // run only where the AVX-512 kernels run

// Lanes is one of the lane-operation sets of transition/compose_lanes_*.h.
template <typename Lanes>
struct LaneLoops {
  static constexpr std::size_t kBytes = Lanes::kBytes;
  static constexpr std::size_t kUnroll = 4;

  static void Copy(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    std::size_t i = 0;
    for (; i + kUnroll * kBytes <= length; i += kUnroll * kBytes) {
      const auto first = Lanes::Load(in + i), second = Lanes::Load(in + i + kBytes);
      const auto third = Lanes::Load(in + i + 2 * kBytes), fourth = Lanes::Load(in + i + 3 * kBytes);
      Lanes::Store(out + i, first);
      Lanes::Store(out + i + kBytes, second);
      Lanes::Store(out + i + 2 * kBytes, third);
      Lanes::Store(out + i + 3 * kBytes, fourth);
    }
    for (; i < length; ++i) out[i] = in[i];
  }

  static void Or(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t length) {
    std::size_t i = 0;
    for (; i + kUnroll * kBytes <= length; i += kUnroll * kBytes) {
      const auto first = Lanes::Or(Lanes::Load(a + i), Lanes::Load(b + i));
      const auto second = Lanes::Or(Lanes::Load(a + i + kBytes), Lanes::Load(b + i + kBytes));
      const auto third = Lanes::Or(Lanes::Load(a + i + 2 * kBytes), Lanes::Load(b + i + 2 * kBytes));
      const auto fourth = Lanes::Or(Lanes::Load(a + i + 3 * kBytes), Lanes::Load(b + i + 3 * kBytes));
      Lanes::Store(out + i, first);
      Lanes::Store(out + i + kBytes, second);
      Lanes::Store(out + i + 2 * kBytes, third);
      Lanes::Store(out + i + 3 * kBytes, fourth);
    }
    for (; i < length; ++i) out[i] = a[i] | b[i];
  }
};

}  // namespace bench
}  // namespace molvane
