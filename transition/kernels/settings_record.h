// The record in which the filter saves its settings and images (IPersistStream),
// little-endian whatever the processor, so a record written by one build reads
// in any other. Pure byte arithmetic: encoding, decoding and a digest, no stream.
//
// Version 2, byte offsets:
//    0  4  magic: the bytes 'M' 'V' 'T' 'R'
//    4  4  version: 2
//    8  4  transition kind (signed)
//   12  8  duration, 100 ns units (signed)
//   20  8  frame interval, 100 ns units (signed)
//   28  4  frame width (signed)
//   32  4  frame height (signed)
//   36  4  bit count (signed)
//   40  4  smooth blend: 0 or 1
//   44  4  easing curve (signed)
//   48  4  edge softness, thousandths (signed)
//   52  4  bytes of the first image: 0 (absent) or the format's frame bytes
//   56  4  bytes of the second image, likewise
//   60     the first image's bytes, then the second's
// Version 1 is the same without the easing curve and the edge softness: its image
// counts are at 44 and 48, its images from 52 on.
//
// The prefix (magic and version) never changes; the version says what follows it.
// A later version adds its fields after the last setting and before the image
// counts, and still reads the earlier versions: a field an earlier version lacks
// takes the value that composes exactly as that version did (version 1: linear
// easing, hard edges).
#pragma once

#include <cstddef>
#include <cstdint>

#include "reference_time.h"

namespace molvane {

// Every setting a record holds, as the stream keeps them; the format as its three
// numbers, so a hostile record's values can be held before they are checked.
struct TransitionSettings {
  std::int32_t kind;
  ReferenceTime duration;
  ReferenceTime frameInterval;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitCount;
  bool smoothBlend;
  std::int32_t easing;        // an EasingCurve's value (easing.h)
  std::int32_t edgeSoftness;  // thousandths
};

constexpr bool operator==(const TransitionSettings& a, const TransitionSettings& b) {
  return a.kind == b.kind && a.duration == b.duration && a.frameInterval == b.frameInterval &&
         a.width == b.width && a.height == b.height && a.bitCount == b.bitCount &&
         a.smoothBlend == b.smoothBlend && a.easing == b.easing && a.edgeSoftness == b.edgeSoftness;
}

constexpr std::uint8_t kRecordMagic[4] = {'M', 'V', 'T', 'R'};
constexpr std::uint32_t kRecordVersion = 2;        // the version written
constexpr std::uint32_t kOldestRecordVersion = 1;  // the oldest read
constexpr std::size_t kRecordPrefixBytes = 8;      // magic and version
constexpr std::size_t kRecordBodyBytes = 52;       // version 2: the settings and the image counts
constexpr std::size_t kRecordHeaderBytes = kRecordPrefixBytes + kRecordBodyBytes;

// The bytes of a body of a version read (1 or 2), 0 for any other.
std::size_t RecordBodyBytes(std::uint32_t version);

// Everything before the images of a record of the version written: prefix and body.
struct RecordHeader {
  std::uint8_t bytes[kRecordHeaderBytes];
};
RecordHeader EncodeRecordHeader(const TransitionSettings& settings, std::uint32_t fromBytes,
                                std::uint32_t toBytes);

// Valid for the magic and a version read, whose number goes to *version when asked.
enum class RecordPrefix { Valid, WrongMagic, UnknownVersion };
RecordPrefix CheckRecordPrefix(const std::uint8_t (&prefix)[kRecordPrefixBytes],
                               std::uint32_t* version = nullptr);

// The settings and image counts of a body of a version read, RecordBodyBytes(version)
// bytes long. False for a smooth flag other than 0 or 1, which no record ever held;
// the values are checked by their owner.
bool DecodeRecordBody(std::uint32_t version, const std::uint8_t* body, TransitionSettings* settings,
                      std::uint32_t* fromBytes, std::uint32_t* toBytes);
// The same for a body of the version written.
inline bool DecodeRecordBody(const std::uint8_t (&body)[kRecordBodyBytes], TransitionSettings* settings,
                             std::uint32_t* fromBytes, std::uint32_t* toBytes) {
  return DecodeRecordBody(kRecordVersion, body, settings, fromBytes, toBytes);
}

// A 64-bit digest of a byte sequence fed in pieces of any size: the same bytes give
// the same value however they are cut. Tells whether the record the filter would
// write now is the one it last wrote or read.
class RecordDigest {
 public:
  void Add(const std::uint8_t* bytes, std::size_t count);
  std::uint64_t Value() const;

 private:
  void Mix(std::uint64_t word);

  std::uint64_t state_ = 0x6A09E667F3BCC908ull;
  std::uint64_t length_ = 0;
  std::uint8_t pending_[8] = {};
  std::size_t pendingCount_ = 0;
};

}  // namespace molvane
