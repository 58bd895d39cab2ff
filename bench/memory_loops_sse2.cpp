// The baseline loops with SSE2 (compiled with -msse2).
#include <emmintrin.h>

#include "memory_loops.h"

namespace molvane {
namespace bench {
namespace {

struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr std::size_t kBytes = sizeof(__m128i);
  static Vector Load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  static void Store(std::uint8_t* bytes, Vector value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
  }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
};

using Sse2 = LaneLoops<Sse2Lanes>;

}  // namespace

const MemoryLoops kSse2MemoryLoops = {"sse2", Sse2::Copy, Sse2::Or};

}  // namespace bench
}  // namespace molvane
