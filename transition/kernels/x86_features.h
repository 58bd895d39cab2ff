// What an x86 processor and its system let the vector kernels use: the processor
// must have the instructions (CPUID) and the system must save the registers they
// use on every thread switch (OSXSAVE, then XGETBV's XCR0). A processor with
// AVX-512 under a system that does not save the ZMM and opmask registers must not
// run AVX-512 code: their upper halves would be lost at the next switch.
#pragma once

#include <cstdint>

namespace molvane {
namespace vector {

// The bits of CPUID leaf 1 (ECX), leaf 7 subleaf 0 (EBX) and XCR0 the choice reads.
constexpr std::uint32_t kLeaf1OsXsave = 1u << 27;
constexpr std::uint32_t kLeaf1Avx = 1u << 28;
constexpr std::uint32_t kLeaf7Avx2 = 1u << 5;
constexpr std::uint32_t kLeaf7Avx512F = 1u << 16;
constexpr std::uint32_t kLeaf7Avx512BW = 1u << 30;
// XCR0: SSE (bit 1) and AVX (bit 2) state for the YMM registers, then opmask
// (bit 5), the upper halves of ZMM0-15 (bit 6) and ZMM16-31 (bit 7).
constexpr std::uint64_t kXcr0YmmState = 0x06;
constexpr std::uint64_t kXcr0ZmmState = 0xE6;

// What CPUID and XGETBV report; zero where the instruction or the leaf is absent.
struct X86Registers {
  std::uint32_t maxLeaf;   // CPUID leaf 0, EAX
  std::uint32_t leaf1Ecx;  // CPUID leaf 1, ECX
  std::uint32_t leaf7Ebx;  // CPUID leaf 7 subleaf 0, EBX (0 when maxLeaf < 7)
  std::uint64_t xcr0;      // XGETBV(0) (0 when OSXSAVE is clear)
};

// The kernel sets beyond SSE2 that processor and system support together.
struct X86Features {
  bool avx2;
  bool avx512bw;  // AVX-512 F and BW, with the ZMM and opmask state saved
};

X86Features FeaturesOf(const X86Registers& registers);

// This processor's registers; all zero on a processor other than x86.
X86Registers ReadX86Registers();

}  // namespace vector
}  // namespace molvane
