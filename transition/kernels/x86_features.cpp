// CPUID and XGETBV, read once by the kernel choice (compose_vector.cpp). Compiled
// without any instruction set flag: it runs before anything is known.
#include "x86_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace molvane {
namespace vector {

X86Features FeaturesOf(const X86Registers& registers) {
  const bool osXsave = (registers.leaf1Ecx & kLeaf1OsXsave) != 0;
  const std::uint32_t leaf7 = registers.maxLeaf >= 7 ? registers.leaf7Ebx : 0;
  const std::uint64_t xcr0 = osXsave ? registers.xcr0 : 0;
  const bool ymmSaved = (xcr0 & kXcr0YmmState) == kXcr0YmmState;
  const bool zmmSaved = (xcr0 & kXcr0ZmmState) == kXcr0ZmmState;
  const bool avx = (registers.leaf1Ecx & kLeaf1Avx) != 0;
  X86Features features;
  features.avx2 = avx && ymmSaved && (leaf7 & kLeaf7Avx2) != 0;
  features.avx512bw = avx && zmmSaved && (leaf7 & kLeaf7Avx512F) != 0 && (leaf7 & kLeaf7Avx512BW) != 0;
  return features;
}

X86Registers ReadX86Registers() {
  X86Registers registers = {0, 0, 0, 0};
#if defined(__i386__) || defined(__x86_64__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return registers;
  registers.maxLeaf = eax;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) registers.leaf1Ecx = ecx;
  if (registers.maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    registers.leaf7Ebx = ebx;
  }
  // XGETBV faults where the system has not enabled it: read it only under OSXSAVE.
  // Written as an instruction, not the intrinsic, which needs -mxsave.
  if (registers.leaf1Ecx & kLeaf1OsXsave) {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    registers.xcr0 = (static_cast<std::uint64_t>(high) << 32) | low;
  }
#endif
  return registers;
}

}  // namespace vector
}  // namespace molvane
