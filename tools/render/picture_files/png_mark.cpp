/*
 * Tags an encoded PNG with a text chunk and recognises that chunk in a file's first bytes. MarkPng
 * and IsMarkedPng both build it through MarkChunk and use the same fixed place, so they agree
 * without walking the chunks. A PNG whose text differs or sits elsewhere does not count as marked.
 */
#include "png_mark.h"

#include <cstring>
#include <iterator>

namespace molvane::render {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderChunkBytes = 4 + 4 + 13 + 4;  // length, type, IHDR's fields, CRC

// PNG's CRC-32, bit by bit: 0u - (crc & 1u) is all ones when the low bit is set, so the polynomial
// is mixed in without a branch.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t index = 0; index < size; ++index) {
    crc ^= bytes[index];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::uint32_t value, std::vector<std::uint8_t>* bytes) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(static_cast<std::uint8_t>(value >> shift));
}

// The chunk: length, "tEXt", keyword, a zero, the text, and the CRC of type and data.
std::vector<std::uint8_t> MarkChunk() {
  std::vector<std::uint8_t> data = {'t', 'E', 'X', 't'};
  data.insert(data.end(), kPngMarkKeyword, kPngMarkKeyword + sizeof kPngMarkKeyword);  // with its zero
  data.insert(data.end(), kPngMarkText, kPngMarkText + sizeof kPngMarkText - 1);
  std::vector<std::uint8_t> chunk;
  // The length field counts the data alone, without the four type bytes: 27 - 4 = 23 here.
  PutBigEndian(static_cast<std::uint32_t>(data.size() - 4), &chunk);
  chunk.insert(chunk.end(), data.begin(), data.end());
  PutBigEndian(Crc32(data.data(), data.size()), &chunk);
  return chunk;
}

bool BeginsAsPng(const std::uint8_t* bytes, std::size_t size) {
  // The size is tested first, so neither memcmp reads past a short buffer; the type lies at 12,
  // after the signature's 8 bytes and the length's 4.
  return size >= sizeof kSignature + kHeaderChunkBytes &&
         std::memcmp(bytes, kSignature, sizeof kSignature) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0;
}

}  // namespace

bool MarkPng(std::vector<std::uint8_t>* bytes) {
  if (!BeginsAsPng(bytes->data(), bytes->size())) return false;
  const std::vector<std::uint8_t> chunk = MarkChunk();
  // IHDR has to stay the first chunk, so the mark goes in at 8 + 25 = 33.
  bytes->insert(bytes->begin() + sizeof kSignature + kHeaderChunkBytes, chunk.begin(), chunk.end());
  return true;
}

bool IsMarkedPng(const std::uint8_t* head, std::size_t size) {
  if (!BeginsAsPng(head, size)) return false;
  const std::vector<std::uint8_t> chunk = MarkChunk();
  const std::size_t at = sizeof kSignature + kHeaderChunkBytes;
  return size >= at + chunk.size() && std::memcmp(head + at, chunk.data(), chunk.size()) == 0;
}

}  // namespace molvane::render
