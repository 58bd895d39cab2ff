// The saved settings record: its exact bytes, the round trip through them, the
// prefixes and bodies it refuses, and the digest that tells a changed record.
#include "settings_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace molvane {
namespace {

// The values differ from field to field, so two fields swapped in the encoding would show. The
// negative kind checks the two's complement bytes.
constexpr TransitionSettings kChanged = {-7, 25000000, 333667, 1920, 1080, 32, true, 3, 1000};

// This pins the stored form byte by byte. A round trip alone would still pass if the encoder and
// the decoder changed together, yet records already saved could then no longer be read.
TEST(SettingsRecord, HasTheDocumentedLittleEndianLayout) {
  const RecordHeader header = EncodeRecordHeader(kChanged, 0x01020304, 0);
  const std::uint8_t expected[kRecordHeaderBytes] = {
      'M',  'V',  'T',  'R',               // magic
      2,    0,    0,    0,                 // version
      0xF9, 0xFF, 0xFF, 0xFF,              // kind -7
      0x40, 0x78, 0x7D, 0x01, 0, 0, 0, 0,  // duration 25000000
      0x63, 0x17, 0x05, 0,    0, 0, 0, 0,  // interval 333667
      0x80, 0x07, 0,    0,                 // width 1920
      0x38, 0x04, 0,    0,                 // height 1080
      32,   0,    0,    0,                 // bit count
      1,    0,    0,    0,                 // smooth
      3,    0,    0,    0,                 // easing
      0xE8, 0x03, 0,    0,                 // edge softness 1000
      0x04, 0x03, 0x02, 0x01,              // first image's bytes
      0,    0,    0,    0,                 // second image's bytes
  };
  EXPECT_EQ(std::memcmp(header.bytes, expected, kRecordHeaderBytes), 0);
}

TEST(SettingsRecord, EveryValueComesBackAsWritten) {
  // Decoding does not judge ranges: a width of -1, a height of 0 and the extreme integers must
  // come back unchanged, so whoever uses a decoded record has to check them.
  const TransitionSettings cases[] = {
      kChanged,
      {1, 100000, 400000, 320, 240, 24, false, 0, 0},
      {2, 100000, 400000, 320, 240, 24, false, -1, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<std::int64_t>::min(), -1, 0, std::numeric_limits<std::int32_t>::max(), false, 0,
       0},
  };
  for (const TransitionSettings& settings : cases) {
    // All 32 bits set shows that the image's byte count stays unsigned on its way through the
    // record.
    const RecordHeader header = EncodeRecordHeader(settings, 0xFFFFFFFF, 12);
    std::uint8_t prefix[kRecordPrefixBytes], body[kRecordBodyBytes];
    // The header is split as a reader would take it: the prefix is checked first, and the body
    // follows directly after it.
    std::memcpy(prefix, header.bytes, sizeof prefix);
    std::memcpy(body, header.bytes + kRecordPrefixBytes, sizeof body);
    EXPECT_EQ(CheckRecordPrefix(prefix), RecordPrefix::Valid);
    TransitionSettings decoded = {};
    std::uint32_t fromBytes = 0, toBytes = 0;
    ASSERT_TRUE(DecodeRecordBody(body, &decoded, &fromBytes, &toBytes));
    EXPECT_TRUE(decoded == settings) << settings.kind;
    EXPECT_EQ(fromBytes, 0xFFFFFFFFu);
    EXPECT_EQ(toBytes, 12u);
  }
}

// A version 1 body: the same fields without the easing and the softness, which
// read as linear and hard edges.
TEST(SettingsRecord, ReadsAVersionOneBodyWithLinearEasingAndHardEdges) {
  const RecordHeader header = EncodeRecordHeader(kChanged, 96, 0x0A0B0C0D);
  std::uint8_t prefix[kRecordPrefixBytes];
  std::memcpy(prefix, header.bytes, sizeof prefix);
  // Byte 4 is the low byte of the little-endian version and the three above it are already 0, so
  // this turns version 2 into version 1.
  prefix[4] = 1;
  std::uint32_t version = 0;
  ASSERT_EQ(CheckRecordPrefix(prefix, &version), RecordPrefix::Valid);
  EXPECT_EQ(version, 1u);
  // Version 1 lacks two 4-byte fields, so its body is 8 bytes shorter than version 2's. A version
  // that is not known has a body size of 0.
  ASSERT_EQ(RecordBodyBytes(1), 44u);
  EXPECT_EQ(RecordBodyBytes(2), kRecordBodyBytes);
  EXPECT_EQ(RecordBodyBytes(0), 0u);
  EXPECT_EQ(RecordBodyBytes(3), 0u);
  // The version 2 body less its bytes 36 to 43.
  std::vector<std::uint8_t> body(header.bytes + kRecordPrefixBytes, header.bytes + kRecordHeaderBytes);
  // The kind (4 bytes), two times (8 each), width, height, bit count and smooth flag (4 each) fill
  // bytes 0 to 35, so easing and softness are bytes 36 to 43. Once they are gone, the two image
  // byte counts move down from 44 to 36, where a version 1 decoder must look for them.
  body.erase(body.begin() + 36, body.begin() + 44);
  TransitionSettings decoded = {};
  std::uint32_t fromBytes = 0, toBytes = 0;
  ASSERT_TRUE(DecodeRecordBody(1, body.data(), &decoded, &fromBytes, &toBytes));
  // The record was encoded with easing 3 and softness 1000, so zeros here show that the decoder
  // sets both fields itself.
  TransitionSettings expected = kChanged;
  expected.easing = 0;
  expected.edgeSoftness = 0;
  EXPECT_TRUE(decoded == expected);
  EXPECT_EQ(fromBytes, 96u);
  EXPECT_EQ(toBytes, 0x0A0B0C0Du);
  EXPECT_FALSE(DecodeRecordBody(3, body.data(), &decoded, &fromBytes, &toBytes));
}

TEST(SettingsRecord, RefusesAnotherMagicAnotherVersionAndASmoothFlagBeyondOne) {
  const RecordHeader header = EncodeRecordHeader(kChanged, 0, 0);
  for (std::size_t at = 0; at < kRecordPrefixBytes; ++at) {
    for (const std::uint8_t change : {0x01, 0x80}) {
      std::uint8_t prefix[kRecordPrefixBytes];
      std::memcpy(prefix, header.bytes, sizeof prefix);
      // One flipped bit never makes another known version: the low byte 2 becomes 3 or 0x82, not
      // 1. A new version numbered 3 would break this expectation.
      prefix[at] ^= change;
      EXPECT_EQ(CheckRecordPrefix(prefix), at < 4 ? RecordPrefix::WrongMagic : RecordPrefix::UnknownVersion)
          << "byte " << at;
    }
  }
  // The flag is judged on all 32 bits. 0x100 has a low byte of 0, so a decoder that read only that
  // byte would take it for false.
  for (const std::uint32_t smooth : {2u, 0x100u, 0xFFFFFFFFu}) {
    std::uint8_t body[kRecordBodyBytes];
    std::memcpy(body, header.bytes + kRecordPrefixBytes, sizeof body);
    for (int i = 0; i < 4; ++i) body[32 + i] = static_cast<std::uint8_t>(smooth >> (8 * i));
    TransitionSettings decoded = {};
    std::uint32_t fromBytes = 0, toBytes = 0;
    EXPECT_FALSE(DecodeRecordBody(body, &decoded, &fromBytes, &toBytes)) << smooth;
  }
}

// The digest of the bytes added in a single piece, the reference for the pieces below.
std::uint64_t DigestOf(const std::vector<std::uint8_t>& bytes) {
  RecordDigest digest;
  digest.Add(bytes.data(), bytes.size());
  return digest.Value();
}

TEST(SettingsRecord, TheDigestIgnoresHowTheBytesAreCutAndSeesEveryBit) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(5);
  std::vector<std::uint8_t> bytes(1000);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  const std::uint64_t whole = DigestOf(bytes);
  for (const std::size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
    RecordDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // The last piece is cut to what is left: pieces of 999 end with a single byte, and pieces of
      // 7 with six.
      digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(digest.Value(), whole) << "pieces of " << piece;
  }
  // Steps of 37 reach byte 999, the last one, and since 37 is odd they fall on every position
  // within a group of eight bytes.
  for (std::size_t at = 0; at < bytes.size(); at += 37) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<std::uint8_t> changed = bytes;
      changed[at] ^= static_cast<std::uint8_t>(1 << bit);
      EXPECT_NE(DigestOf(changed), whole) << "byte " << at << ", bit " << bit;
    }
  }
  // A zero byte more, or one fewer, is another record.
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_NE(DigestOf(longer), whole);
  EXPECT_NE(DigestOf(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)), whole);
  // The length has to count, not just the contents: no bytes and a single zero byte must differ.
  EXPECT_NE(DigestOf({}), DigestOf({0}));
}

}  // namespace
}  // namespace molvane
