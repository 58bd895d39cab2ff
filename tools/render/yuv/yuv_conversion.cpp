/*
 * Converts bottom-up B, G, R frames into 4:2:0 planes with integer arithmetic, and picks the
 * routine that does it. ConvertFrame walks the frame in pairs of rows and hands each pair to a
 * Converter, of which ReferenceRows is the portable one. SelectedConverter chooses from what
 * SupportedConverters keeps of the BuiltConverters list. The supported list and the choice are
 * function-local statics settled on first use, so a later change to the environment has no effect.
 */
#include "yuv_conversion.h"

#include <cstdlib>
#include <cstring>

namespace molvane::render::yuv {
namespace {

constexpr Coefficients kBt601 = {{8414, 16519, 3208}, {-4857, -9535, 14392}, {14392, -12051, -2341}};
constexpr Coefficients kBt709 = {{5983, 20127, 2032}, {-3298, -11094, 14392}, {14392, -13072, -1320}};

// BT.601 white gives 28141 * 255 + 540672 = 7716627, which shifts down to 235; black leaves only
// the offset, which gives 16.
std::uint8_t Luma(const std::uint8_t* pixel, const Coefficients& c) {
  return static_cast<std::uint8_t>(
      (c.y[0] * pixel[2] + c.y[1] * pixel[1] + c.y[2] * pixel[0] + kLumaOffset) >> kLumaShift);
}

// `from` and `width` must be even, as each step reads and writes two columns. The AVX2 path calls
// this for the columns it leaves over.
void ReferenceRows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width,
                   int bytesPerPixel, const Coefficients& c, std::uint8_t* yTop, std::uint8_t* yBottom,
                   std::uint8_t* u, std::uint8_t* v) {
  for (int x = from; x < width; x += 2) {
    const std::uint8_t* pixels[4] = {top + x * bytesPerPixel, top + (x + 1) * bytesPerPixel,
                                     bottom + x * bytesPerPixel, bottom + (x + 1) * bytesPerPixel};
    yTop[x] = Luma(pixels[0], c);
    yTop[x + 1] = Luma(pixels[1], c);
    yBottom[x] = Luma(pixels[2], c);
    yBottom[x + 1] = Luma(pixels[3], c);
    int sum[3] = {0, 0, 0};  // R, G, B
    for (const std::uint8_t* pixel : pixels) {
      sum[0] += pixel[2];
      sum[1] += pixel[1];
      sum[2] += pixel[0];
    }
    // The sums stay undivided so that rounding happens once, in a shift that includes the division
    // by four. For a pure blue BT.601 block, 14392 * 1020 + 16842752 shifts down to 240.
    u[x / 2] = static_cast<std::uint8_t>(
        (c.u[0] * sum[0] + c.u[1] * sum[1] + c.u[2] * sum[2] + kChromaOffset) >> kChromaShift);
    v[x / 2] = static_cast<std::uint8_t>(
        (c.v[0] * sum[0] + c.v[1] * sum[1] + c.v[2] * sum[2] + kChromaOffset) >> kChromaShift);
  }
}

}  // namespace

const Converter kReferenceConverter = {"portable", ReferenceRows};

const Coefficients& CoefficientsOf(Matrix matrix) { return matrix == Matrix::Bt709 ? kBt709 : kBt601; }

const Converter* const* BuiltConverters(int* count) {
  // Narrowest first: SelectedConverter defaults to the last supported entry, so a converter's
  // place here decides its priority.
  static const Converter* const built[] = {
    &kReferenceConverter,
#if defined(MOLVANE_YUV_X86)
    &kSse2Converter,
    &kAvx2Converter,
    &kAvx512Converter,
#endif
  };
  *count = static_cast<int>(sizeof built / sizeof built[0]);
  return built;
}

const Converter* const* SupportedConverters(int* count) {
  static int supportedCount = 0;
  static const Converter* const* const supported = [] {
    // Sized for the four converters of an x86 build; another one in the built list needs another
    // slot.
    static const Converter* list[4];
    int built = 0;
    const Converter* const* all = BuiltConverters(&built);
    for (int index = 0; index < built; ++index) {
#if defined(MOLVANE_YUV_X86)
      // The compiler's own check asks CPUID and, for AVX, whether the system saves the registers.
      if (all[index] == &kAvx2Converter && !__builtin_cpu_supports("avx2")) continue;
      if (all[index] == &kAvx512Converter &&
          !(__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vnni") &&
            __builtin_cpu_supports("avx512vbmi"))) {
        continue;
      }
#endif
      list[supportedCount++] = all[index];
    }
    return list;
  }();
  *count = supportedCount;
  return supported;
}

const Converter& SelectedConverter() {
  static const Converter* const chosen = [] {
    int count = 0;
    const Converter* const* supported = SupportedConverters(&count);
    const char* request = std::getenv("MOLVANE_KERNEL_SET");
    for (int index = 0; request != nullptr && index < count; ++index) {
      if (std::strcmp(supported[index]->name, request) == 0) return supported[index];
    }
    // An unknown or unsupported name ends here too, without a message. The reference is never
    // filtered out, so count is at least 1.
    return supported[count - 1];
  }();
  return *chosen;
}

void ConvertFrame(const Converter& converter, const std::uint8_t* frame, const FrameLayout& layout,
                  Matrix matrix, std::uint8_t* planes) {
  const Coefficients& coefficients = CoefficientsOf(matrix);
  const std::size_t width = std::size_t(layout.width), chromaWidth = width / 2;
  std::uint8_t* const y = planes;
  // The planes are packed without padding: at 320 x 240, U starts at byte 76800, V at 96000, and
  // the end is 115200.
  std::uint8_t* const u = y + width * layout.height;
  std::uint8_t* const v = u + chromaWidth * (layout.height / 2);
  for (int row = 0; row + 1 < layout.height; row += 2) {
    // The frame's bottom row first: picture row r is frame row height - 1 - r.
    const std::uint8_t* top = frame + std::size_t(layout.height - 1 - row) * layout.stride;
    // The picture's lower row lies at the lower address: with 240 rows the first pair is frame
    // rows 239 and 238, the last 1 and 0.
    const std::uint8_t* bottom = top - layout.stride;
    converter.rows(top, bottom, 0, layout.width, layout.bytesPerPixel, coefficients, y + width * row,
                   y + width * (row + 1), u + chromaWidth * (row / 2), v + chromaWidth * (row / 2));
  }
}

}  // namespace molvane::render::yuv
