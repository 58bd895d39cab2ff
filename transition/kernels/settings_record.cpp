/*
 * Turns transition settings and the byte counts of two images into a fixed binary record and back,
 * and computes a 64-bit digest of bytes that arrive in pieces. Writing produces the current
 * version only, while reading also takes the oldest. A reader checks the prefix first, learns the
 * version from it, sizes the body by that version and then decodes it. Integers are stored byte by
 * byte, lowest first, so the layout depends on neither the processor's byte order nor struct
 * padding.
 */
#include "settings_record.h"

#include <cstring>

namespace molvane {
namespace {

// Field offsets (see the header's table).
constexpr std::size_t kMagicOffset = 0;
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kKindOffset = 0;  // from here on, offsets into the body
// The times take eight bytes each and start at offsets that are not multiples of eight, which is
// why fields go through the byte-wise Put and Get helpers.
constexpr std::size_t kDurationOffset = 4;
constexpr std::size_t kIntervalOffset = 12;
constexpr std::size_t kWidthOffset = 20;
constexpr std::size_t kHeightOffset = 24;
constexpr std::size_t kBitCountOffset = 28;
constexpr std::size_t kSmoothOffset = 32;
// In a version 1 body this offset holds the first image count instead (44 - 8 = 36).
constexpr std::size_t kEasingOffset = 36;  // version 2 on
constexpr std::size_t kSoftnessOffset = 40;
// The image counts close the body of every version.
constexpr std::size_t kVersion1BodyBytes = 44;
constexpr std::size_t kImageCountsBytes = 8;
// 40 + 4 + 8 = 52: a field added without growing the body would otherwise run into the counts.
static_assert(kSoftnessOffset + 4 + kImageCountsBytes == kRecordBodyBytes,
              "the body ends with the image counts");

// 0x01020304 is stored as 04 03 02 01; Get32 rebuilds it from the last byte down.
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

std::uint64_t Get64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Two's complement both ways, without relying on an implementation-defined cast.
std::int32_t Signed32(std::uint32_t value) {
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

std::int64_t Signed64(std::uint64_t value) {
  std::int64_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// bits must be 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t RotateLeft(std::uint64_t value, int bits) { return value << bits | value >> (64 - bits); }

}  // namespace

// 0 marks a version that cannot be read; CheckRecordPrefix and DecodeRecordBody both test for it.
std::size_t RecordBodyBytes(std::uint32_t version) {
  switch (version) {
    case kOldestRecordVersion:
      return kVersion1BodyBytes;
    case kRecordVersion:
      return kRecordBodyBytes;
    default:
      return 0;
  }
}

RecordHeader EncodeRecordHeader(const TransitionSettings& settings, std::uint32_t fromBytes,
                                std::uint32_t toBytes) {
  RecordHeader header = {};
  std::memcpy(header.bytes + kMagicOffset, kRecordMagic, sizeof kRecordMagic);
  Put32(header.bytes + kVersionOffset, kRecordVersion);
  std::uint8_t* body = header.bytes + kRecordPrefixBytes;
  // A negative value keeps its bit pattern through the unsigned cast: -1 is stored as 0xFFFFFFFF,
  // and Signed32 reads it back as -1.
  Put32(body + kKindOffset, static_cast<std::uint32_t>(settings.kind));
  Put64(body + kDurationOffset, static_cast<std::uint64_t>(settings.duration));
  Put64(body + kIntervalOffset, static_cast<std::uint64_t>(settings.frameInterval));
  Put32(body + kWidthOffset, static_cast<std::uint32_t>(settings.width));
  Put32(body + kHeightOffset, static_cast<std::uint32_t>(settings.height));
  Put32(body + kBitCountOffset, static_cast<std::uint32_t>(settings.bitCount));
  Put32(body + kSmoothOffset, settings.smoothBlend ? 1 : 0);
  Put32(body + kEasingOffset, static_cast<std::uint32_t>(settings.easing));
  Put32(body + kSoftnessOffset, static_cast<std::uint32_t>(settings.edgeSoftness));
  Put32(body + kRecordBodyBytes - kImageCountsBytes, fromBytes);
  Put32(body + kRecordBodyBytes - kImageCountsBytes + 4, toBytes);
  return header;
}

// version may be null, and is written only when the prefix is valid.
RecordPrefix CheckRecordPrefix(const std::uint8_t (&prefix)[kRecordPrefixBytes], std::uint32_t* version) {
  if (std::memcmp(prefix + kMagicOffset, kRecordMagic, sizeof kRecordMagic) != 0)
    return RecordPrefix::WrongMagic;
  const std::uint32_t found = Get32(prefix + kVersionOffset);
  if (RecordBodyBytes(found) == 0) return RecordPrefix::UnknownVersion;
  if (version) *version = found;
  return RecordPrefix::Valid;
}

// body must hold RecordBodyBytes(version) bytes. Both refusals come before the first write, so a
// false result leaves the outputs as they were.
bool DecodeRecordBody(std::uint32_t version, const std::uint8_t* body, TransitionSettings* settings,
                      std::uint32_t* fromBytes, std::uint32_t* toBytes) {
  const std::size_t bodyBytes = RecordBodyBytes(version);
  if (bodyBytes == 0) return false;
  const std::uint32_t smooth = Get32(body + kSmoothOffset);
  if (smooth > 1) return false;
  settings->kind = Signed32(Get32(body + kKindOffset));
  settings->duration = Signed64(Get64(body + kDurationOffset));
  settings->frameInterval = Signed64(Get64(body + kIntervalOffset));
  settings->width = Signed32(Get32(body + kWidthOffset));
  settings->height = Signed32(Get32(body + kHeightOffset));
  settings->bitCount = Signed32(Get32(body + kBitCountOffset));
  settings->smoothBlend = smooth == 1;
  // Version 1 composed every frame linearly with hard edges.
  const bool hasStyle = version >= kRecordVersion;
  // A version 1 body has its image counts at these two offsets, so reading them as style would
  // give byte counts.
  settings->easing = hasStyle ? Signed32(Get32(body + kEasingOffset)) : 0;
  settings->edgeSoftness = hasStyle ? Signed32(Get32(body + kSoftnessOffset)) : 0;
  *fromBytes = Get32(body + bodyBytes - kImageCountsBytes);
  *toBytes = Get32(body + bodyBytes - kImageCountsBytes + 4);
  return true;
}

// The rotation and multiplication make the order of words count, and the added constant moves even
// a zero state on when the word is zero.
void RecordDigest::Mix(std::uint64_t word) {
  state_ ^= word * 0x87C37B91114253D5ull;
  state_ = RotateLeft(state_, 31) * 0x4CF5AD432745937Full + 0x52DCE729ull;
}

// The digest does not depend on how the input is cut: 5 bytes and then 6 leave 5 pending, top them
// up with 3, mix one word and keep 3. Between calls, fewer than 8 bytes are pending.
void RecordDigest::Add(const std::uint8_t* bytes, std::size_t count) {
  length_ += count;
  // Top up a word left over from the last piece first.
  while (pendingCount_ > 0 && pendingCount_ < 8 && count > 0) {
    pending_[pendingCount_++] = *bytes++;
    --count;
  }
  if (pendingCount_ == 8) {
    Mix(Get64(pending_));
    pendingCount_ = 0;
  }
  // Bytes are left here only if nothing is pending, so whole words can be read straight from the
  // input.
  for (; count >= 8; bytes += 8, count -= 8) Mix(Get64(bytes));
  for (; count > 0; --count) pending_[pendingCount_++] = *bytes++;
}

// Changes no state, so more bytes can be added afterwards. The tail is padded with zeros, and the
// length tells apart inputs that differ only in trailing zero bytes.
std::uint64_t RecordDigest::Value() const {
  std::uint64_t value = state_;
  std::uint64_t tail = 0;
  for (std::size_t i = pendingCount_; i > 0; --i) tail = tail << 8 | pending_[i - 1];
  value ^= tail * 0x9E3779B97F4A7C15ull;
  value ^= length_;
  // A final avalanche, so inputs that differ in one bit differ in about half the bits.
  value ^= value >> 33;
  // Multiplying by an odd number and xoring with a right shift can both be undone, so different
  // values stay different through these steps.
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  value ^= value >> 33;
  return value;
}

}  // namespace molvane
