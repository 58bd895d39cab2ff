/*
 * Turns the bytes of an AVI file into an AviFile for the tests to compare. ParseAvi clears the
 * result, checks the outer signature and hands the whole buffer to a Parser, whose Walk steps over
 * the chunks and calls itself for lists, while Chunk copies out the fields and data it knows and
 * passes over the rest. The first failure stops the walk and leaves its reason in the error
 * string, with whatever was read so far still in the result.
 */
#include "avi_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace molvane::testing {
namespace {

std::uint32_t Read32(const std::uint8_t* at) {
  // The top byte is widened to unsigned first, since shifting it as an int could run into the sign
  // bit.
  return at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t(at[3]) << 24);
}
std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::string Code(const std::uint8_t* at) { return std::string(reinterpret_cast<const char*>(at), 4); }

class Parser {
 public:
  Parser(const std::vector<std::uint8_t>& bytes, AviFile* avi) : bytes_(bytes), avi_(avi) {}

  // Walks the chunks in [begin, end); lists are entered.
  bool Walk(std::size_t begin, std::size_t end, std::string* error) {
    std::size_t at = begin;
    // Fewer than 8 bytes left cannot hold a chunk header and are ignored.
    while (at + 8 <= end) {
      const std::string code = Code(&bytes_[at]);
      const std::uint32_t size = Read32(&bytes_[at + 4]);
      const std::size_t data = at + 8;
      if (data + size > end) {
        *error = "chunk '" + code + "' at " + std::to_string(at) + " runs past its parent";
        return false;
      }
      // A list's data opens with a four-byte type, which is skipped before its chunks are walked.
      if (code == "LIST" || code == "RIFF") {
        if (size < 4 || !Walk(data + 4, data + size, error)) {
          // A nested failure has already given its own reason, which must not be overwritten.
          if (error->empty()) *error = "empty list at " + std::to_string(at);
          return false;
        }
      } else if (!Chunk(code, &bytes_[data], size, error)) {
        return false;
      }
      // Chunks start on even offsets: 5 bytes of data at 20 put the next chunk at 26.
      at = data + size + (size & 1);
    }
    return true;
  }

 private:
  bool Chunk(const std::string& code, const std::uint8_t* data, std::uint32_t size, std::string* error) {
    if (code == "avih") {
      if (size < 40) return Fail("avih too short", error);
      avi_->microSecondsPerFrame = Read32(data);
      avi_->totalFrames = Read32(data + 16);
      avi_->width = Read32(data + 32);
      avi_->height = Read32(data + 36);
    } else if (code == "strh" && avi_->streamType.empty()) {
      if (size < 36) return Fail("strh too short", error);
      // Filling this in closes the branch, so a later stream's header is passed over.
      avi_->streamType = Code(data);
      avi_->scale = Read32(data + 20);
      avi_->rate = Read32(data + 24);
      avi_->length = Read32(data + 32);
    } else if (code == "strf" && avi_->bitCount == 0) {
      if (size < 40) return Fail("strf too short", error);
      avi_->formatWidth = static_cast<std::int32_t>(Read32(data + 4));
      avi_->formatHeight = static_cast<std::int32_t>(Read32(data + 8));
      // Once this is nonzero, later formats such as the sound's are not read as a picture format.
      avi_->bitCount = Read16(data + 14);
      avi_->compression = Read32(data + 16);
    } else if (code == "00db" || code == "00dc") {
      avi_->frames.emplace_back(data, data + size);
    } else if (code == "01wb") {
      avi_->sound.insert(avi_->sound.end(), data, data + size);
      ++avi_->soundChunks;
    }
    return true;
  }

  static bool Fail(const char* message, std::string* error) {
    *error = message;
    return false;
  }

  const std::vector<std::uint8_t>& bytes_;
  AviFile* avi_;
};

}  // namespace

bool ParseAvi(const std::vector<std::uint8_t>& bytes, AviFile* avi, std::string* error) {
  *avi = AviFile();
  error->clear();
  if (bytes.size() < 12 || Code(&bytes[0]) != "RIFF" || Code(&bytes[8]) != "AVI ") {
    *error = "not a RIFF AVI file";
    return false;
  }
  Parser parser(bytes, avi);
  // The first RIFF, then any OpenDML extension RIFFs that follow it.
  return parser.Walk(0, bytes.size(), error);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace molvane::testing
