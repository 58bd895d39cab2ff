// The portable kernels of FadeThroughWhite and RandomDissolve, and the choice of
// the table that matches the byte kernels' set.
#include "kind_kernels.h"

#include <cstring>
#include <initializer_list>

namespace molvane {
namespace vector {
namespace {

void WhiteScalePortable(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                        std::uint16_t multiplier) {
  for (std::size_t i = 0; i < length; ++i) out[i] = WhiteScaleByte(in[i], multiplier);
}

void SmoothWhiteScalePortable(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                              std::uint16_t weight) {
  // At weight 512 a byte of 55 mirrors to 200, scales to (200 * 512 + 512) / 1024 = 100 and comes
  // back as 155.
  for (std::size_t i = 0; i < length; ++i) out[i] = SmoothWhiteScaleByte(in[i], weight);
}

// Starting at pixel 0 covers the whole line; the vector loops call the same helper for just their
// leftover pixels.
void RandomLine24Portable(const RandomLine& line) { RandomLinePortable(line, 3, 0); }
void RandomLine32Portable(const RandomLine& line) { RandomLinePortable(line, 4, 0); }

}  // namespace

const KindKernels kPortableKindKernels = {"portable", WhiteScalePortable, SmoothWhiteScalePortable,
                                          RandomLine24Portable, RandomLine32Portable};

const KindKernels& SelectedKindKernels() {
  // The lambda runs once, on the first call, even when several threads arrive together.
  static const KindKernels* const selected = [] {
    const char* const name = SelectedKernels().name;
#if defined(MOLVANE_X86_KERNELS)
    for (const KindKernels* kernels : {&kSse2KindKernels, &kAvx2KindKernels, &kAvx512KindKernels}) {
      // Sets pair by the text of their names, so a spelling that differs between the two tables
      // silently selects the portable kernels.
      if (std::strcmp(kernels->name, name) == 0) return kernels;
    }
#endif
    (void)name;
    // Also reached on x86 when none of the three names matches, so the pointer is never null.
    return &kPortableKindKernels;
  }();
  return *selected;
}

}  // namespace vector
}  // namespace molvane
