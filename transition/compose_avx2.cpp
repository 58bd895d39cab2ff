// The AVX2 kernels. Compiled with -mavx2 and run only where the processor and
// the system support AVX2. GCC does not keep the stack 32-byte aligned on Windows
// targets, so the Windows builds also have the assembler turn aligned vector
// moves into unaligned ones (-Wa,-muse-unaligned-vector-move): a spilled
// register then never faults.
#include <immintrin.h>

#include "compose_lanes.h"

namespace molvane {
namespace vector {
namespace {

struct Avx2Lanes {
  using Vector = __m256i;
  static constexpr std::size_t kBytes = sizeof(__m256i);

  static Vector Load(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  static void Store(std::uint8_t* bytes, Vector value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
  }
  static Vector Broadcast(std::uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }
  static Vector MultiplyHigh(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
  static Vector EvenBytes(Vector bytes) { return _mm256_and_si256(bytes, _mm256_set1_epi16(0x00FF)); }
  static Vector OddBytes(Vector bytes) { return _mm256_srli_epi16(bytes, 8); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector Join(Vector even, Vector odd) { return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8)); }
};

using Avx2 = LaneKernels<Avx2Lanes>;

}  // namespace

const Kernels kAvx2Kernels = {"avx2", Avx2::ScaleAll, Avx2::BlendAll};

}  // namespace vector
}  // namespace molvane
