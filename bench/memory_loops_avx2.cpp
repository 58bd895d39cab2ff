// The baseline loops with AVX2 (compiled with -mavx2).
#include <immintrin.h>

#include "memory_loops.h"

namespace molvane {
namespace bench {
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
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
};

using Avx2 = LaneLoops<Avx2Lanes>;

}  // namespace

const MemoryLoops kAvx2MemoryLoops = {"avx2", Avx2::Copy, Avx2::Or};

}  // namespace bench
}  // namespace molvane
