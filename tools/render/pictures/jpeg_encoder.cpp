#include "jpeg_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace molvane::render {
namespace {

// The example tables of the JPEG standard (its annex K), in row order: quality 50.
constexpr std::uint8_t kLuminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::uint8_t kChrominanceTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard's example Huffman tables: how many codes of each length 1 to 16, then the
// symbols in the order of their codes. A DC symbol is the size in bits of the difference
// from the block before; an AC symbol is a run of zeros (high four bits) and a size.
struct HuffmanTable {
  std::uint8_t counts[16];
  std::vector<std::uint8_t> symbols;
};
const HuffmanTable kLuminanceDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable kChrominanceDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable kLuminanceAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
     0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
     0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
     0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
     0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
     0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
     0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
     0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
     0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
     0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanTable kChrominanceAc = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
     0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
     0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
     0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
     0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
     0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
     0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
     0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
     0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
     0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

constexpr std::uint8_t kEndOfBlock = 0x00;
constexpr std::uint8_t kSixteenZeros = 0xf0;

// Each symbol's code: the codes of one length count up, and move one bit left at the next.
struct HuffmanCodes {
  std::uint16_t code[256] = {};
  std::uint8_t length[256] = {};
};
HuffmanCodes CodesOf(const HuffmanTable& table) {
  HuffmanCodes codes;
  unsigned code = 0;
  std::size_t next = 0;
  for (int length = 1; length <= 16; ++length, code <<= 1) {
    for (int index = 0; index < table.counts[length - 1]; ++index, ++code, ++next) {
      codes.code[table.symbols[next]] = static_cast<std::uint16_t>(code);
      codes.length[table.symbols[next]] = static_cast<std::uint8_t>(length);
    }
  }
  return codes;
}

// The row-order position of each coefficient in zigzag order, the order of the file:
// the anti-diagonals in turn, walked up and down alternately.
std::array<std::uint8_t, 64> ZigzagOrder() {
  std::array<std::uint8_t, 64> order = {};
  int next = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int row = diagonal % 2 == 0 ? diagonal - step : step;
      const int column = diagonal - row;
      if (row < 8 && column < 8) order[next++] = static_cast<std::uint8_t>(row * 8 + column);
    }
  }
  return order;
}

// The bits of the entropy-coded data, with a 0 after each 0xFF byte as the format wants.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>* out) : out_(out) {}
  void Put(std::uint32_t bits, int length) {
    buffer_ = (buffer_ << length) | (bits & ((1u << length) - 1));
    count_ += length;
    while (count_ >= 8) {
      count_ -= 8;
      const std::uint8_t byte = static_cast<std::uint8_t>(buffer_ >> count_);
      out_->push_back(byte);
      if (byte == 0xff) out_->push_back(0);
    }
  }
  // The last byte filled with 1 bits.
  void Flush() {
    if (count_ > 0) Put(0xff, 8 - count_);
  }

 private:
  std::vector<std::uint8_t>* out_;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// The bits a value takes, and the bits written for it (a negative one as value - 1).
int SizeOf(int value) {
  unsigned magnitude = static_cast<unsigned>(std::abs(value));
  int size = 0;
  for (; magnitude != 0; magnitude >>= 1) ++size;
  return size;
}
std::uint32_t BitsOf(int value, int size) {
  return static_cast<std::uint32_t>(value >= 0 ? value : value + (1 << size) - 1);
}

// The 8-point DCT of the standard, C(u) / 2 * sum of x(i) cos((2i + 1) u pi / 16), through
// the sums and differences of mirrored inputs: the even outputs take the sums, the odd ones
// the differences.
class Transform {
 public:
  Transform() {
    const double pi = std::acos(-1.0);
    for (int half = 0; half < 4; ++half) {
      for (int i = 0; i < 4; ++i) {
        const int even = 2 * half, odd = 2 * half + 1;
        even_[half][i] = static_cast<float>((even == 0 ? std::sqrt(0.5) : 1.0) / 2.0 *
                                            std::cos((2 * i + 1) * even * pi / 16.0));
        odd_[half][i] = static_cast<float>(std::cos((2 * i + 1) * odd * pi / 16.0) / 2.0);
      }
    }
  }
  // Eight values step apart in, eight out.
  void Apply(const float* in, int inStep, float* out, int outStep) const {
    float sums[4], differences[4];
    for (int i = 0; i < 4; ++i) {
      sums[i] = in[i * inStep] + in[(7 - i) * inStep];
      differences[i] = in[i * inStep] - in[(7 - i) * inStep];
    }
    for (int half = 0; half < 4; ++half) {
      float even = 0, odd = 0;
      for (int i = 0; i < 4; ++i) {
        even += even_[half][i] * sums[i];
        odd += odd_[half][i] * differences[i];
      }
      out[2 * half * outStep] = even;
      out[(2 * half + 1) * outStep] = odd;
    }
  }
  // An 8 x 8 block in row order, in place: the rows, then the columns.
  void Apply2d(float* block) const {
    float rows[64];
    for (int row = 0; row < 8; ++row) Apply(block + row * 8, 1, rows + row * 8, 1);
    for (int column = 0; column < 8; ++column) Apply(rows + column, 8, block + column, 8);
  }

 private:
  float even_[4][4];
  float odd_[4][4];
};

// One component's blocks into the entropy-coded data: each block transformed, quantised,
// and coded as its DC difference and its run-length coded AC coefficients.
class ComponentCoder {
 public:
  ComponentCoder(const std::array<std::uint8_t, 64>& table, const HuffmanTable& dc, const HuffmanTable& ac)
      : dc_(CodesOf(dc)), ac_(CodesOf(ac)) {
    for (int index = 0; index < 64; ++index) reciprocals_[index] = 1.0f / table[index];
  }
  // block: 64 samples less 128, row order; transformed in place.
  void Encode(float* block, const Transform& transform, const std::array<std::uint8_t, 64>& zigzag,
              BitWriter* bits) {
    transform.Apply2d(block);
    int quantised[64];
    for (int index = 0; index < 64; ++index) {
      const float value = block[zigzag[index]] * reciprocals_[zigzag[index]];
      quantised[index] = static_cast<int>(value + std::copysign(0.5f, value));  // no branch on the sign
    }
    const int difference = quantised[0] - previousDc_;
    previousDc_ = quantised[0];
    int size = SizeOf(difference);
    bits->Put(dc_.code[size], dc_.length[size]);
    if (size > 0) bits->Put(BitsOf(difference, size), size);
    int zeros = 0;
    for (int index = 1; index < 64; ++index) {
      const int value = quantised[index];
      if (value == 0) {
        ++zeros;
        continue;
      }
      for (; zeros >= 16; zeros -= 16) bits->Put(ac_.code[kSixteenZeros], ac_.length[kSixteenZeros]);
      size = SizeOf(value);
      const int symbol = zeros << 4 | size;
      bits->Put(ac_.code[symbol], ac_.length[symbol]);
      bits->Put(BitsOf(value, size), size);
      zeros = 0;
    }
    if (zeros > 0) bits->Put(ac_.code[kEndOfBlock], ac_.length[kEndOfBlock]);
  }

 private:
  HuffmanCodes dc_;
  HuffmanCodes ac_;
  float reciprocals_[64];
  int previousDc_ = 0;
};

void PutShort(std::vector<std::uint8_t>* out, unsigned value) {
  out->push_back(static_cast<std::uint8_t>(value >> 8));
  out->push_back(static_cast<std::uint8_t>(value));
}
void PutMarker(std::vector<std::uint8_t>* out, std::uint8_t marker, unsigned length) {
  out->push_back(0xff);
  out->push_back(marker);
  if (length != 0) PutShort(out, length);
}

// Start of image, JFIF, the tables, the frame (luminance sampled 2 x 2 against the
// colour) and the start of the one scan.
void PutHeaders(std::vector<std::uint8_t>* out, int width, int height,
                const std::array<std::uint8_t, 64>& luminance,
                const std::array<std::uint8_t, 64>& chrominance, const std::array<std::uint8_t, 64>& zigzag) {
  PutMarker(out, 0xd8, 0);
  PutMarker(out, 0xe0, 16);
  for (std::uint8_t byte : {'J', 'F', 'I', 'F', '\0', '\1', '\1', '\0', '\0', '\1', '\0', '\1', '\0', '\0'})
    out->push_back(byte);
  PutMarker(out, 0xdb, 2 + 2 * 65);
  for (int table = 0; table < 2; ++table) {
    out->push_back(static_cast<std::uint8_t>(table));
    for (int index = 0; index < 64; ++index)
      out->push_back((table == 0 ? luminance : chrominance)[zigzag[index]]);
  }
  PutMarker(out, 0xc0, 8 + 3 * 3);
  out->push_back(8);
  PutShort(out, static_cast<unsigned>(height));
  PutShort(out, static_cast<unsigned>(width));
  out->push_back(3);
  for (std::uint8_t byte : {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}) out->push_back(byte);
  const struct {
    std::uint8_t classAndId;
    const HuffmanTable& table;
  } tables[] = {{0x00, kLuminanceDc}, {0x10, kLuminanceAc}, {0x01, kChrominanceDc}, {0x11, kChrominanceAc}};
  unsigned length = 2;
  for (const auto& entry : tables) length += 1 + 16 + static_cast<unsigned>(entry.table.symbols.size());
  PutMarker(out, 0xc4, length);
  for (const auto& entry : tables) {
    out->push_back(entry.classAndId);
    out->insert(out->end(), entry.table.counts, entry.table.counts + 16);
    out->insert(out->end(), entry.table.symbols.begin(), entry.table.symbols.end());
  }
  PutMarker(out, 0xda, 6 + 2 * 3);
  out->push_back(3);
  for (std::uint8_t byte : {1, 0x00, 2, 0x11, 3, 0x11}) out->push_back(byte);
  for (std::uint8_t byte : {0, 63, 0}) out->push_back(byte);
}

}  // namespace

std::array<std::uint8_t, 64> JpegQuantisationTable(bool chrominance, int quality) {
  quality = std::clamp(quality, kLowestJpegQuality, kHighestJpegQuality);
  // Percent of the example table: 5000 / quality below 50, falling to 0 at 100.
  const int percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::array<std::uint8_t, 64> table = {};
  for (int index = 0; index < 64; ++index) {
    const int base = chrominance ? kChrominanceTable[index] : kLuminanceTable[index];
    table[index] = static_cast<std::uint8_t>(std::clamp((base * percent + 50) / 100, 1, 255));
  }
  return table;
}

void EncodeJpeg(const JpegPixels& pixels, int quality, std::vector<std::uint8_t>* jpeg) {
  static const Transform transform;
  static const std::array<std::uint8_t, 64> zigzag = ZigzagOrder();
  const std::array<std::uint8_t, 64> luminance = JpegQuantisationTable(false, quality);
  const std::array<std::uint8_t, 64> chrominance = JpegQuantisationTable(true, quality);
  jpeg->clear();
  PutHeaders(jpeg, pixels.width, pixels.height, luminance, chrominance, zigzag);

  BitWriter bits(jpeg);
  ComponentCoder coders[3] = {{luminance, kLuminanceDc, kLuminanceAc},
                              {chrominance, kChrominanceDc, kChrominanceAc},
                              {chrominance, kChrominanceDc, kChrominanceAc}};
  // Each 16 x 16 unit: four luminance blocks, then one block of each colour difference,
  // averaged over 2 x 2 pixels. Past the right or bottom edge the last pixel repeats.
  float y[256], colour[2][64], block[64];
  for (int top = 0; top < pixels.height; top += 16) {
    for (int left = 0; left < pixels.width; left += 16) {
      std::fill(colour[0], colour[0] + 64, 0.0f);
      std::fill(colour[1], colour[1] + 64, 0.0f);
      for (int row = 0; row < 16; ++row) {
        const std::uint8_t* line = pixels.topRow + std::min(top + row, pixels.height - 1) * pixels.rowStep;
        for (int column = 0; column < 16; ++column) {
          const std::uint8_t* pixel = line + std::min(left + column, pixels.width - 1) * pixels.pixelBytes;
          const float blue = pixel[0], green = pixel[1], red = pixel[2];
          y[row * 16 + column] = 0.299f * red + 0.587f * green + 0.114f * blue - 128.0f;
          const int at = row / 2 * 8 + column / 2;
          colour[0][at] += 0.25f * (-0.168736f * red - 0.331264f * green + 0.5f * blue);
          colour[1][at] += 0.25f * (0.5f * red - 0.418688f * green - 0.081312f * blue);
        }
      }
      for (int quarter = 0; quarter < 4; ++quarter) {
        const float* corner = y + (quarter / 2) * 8 * 16 + (quarter % 2) * 8;
        for (int row = 0; row < 8; ++row)
          std::copy(corner + row * 16, corner + row * 16 + 8, block + row * 8);
        coders[0].Encode(block, transform, zigzag, &bits);
      }
      for (int component = 0; component < 2; ++component) {
        // Centred on 0 already: the 128 of the colour differences cancels the level shift.
        std::copy(colour[component], colour[component] + 64, block);
        coders[1 + component].Encode(block, transform, zigzag, &bits);
      }
    }
  }
  bits.Flush();
  PutMarker(jpeg, 0xd9, 0);
}

}  // namespace molvane::render
