/*
 * Writes an AVI with one video and one PCM sound stream directly to disk, without a mux. Open puts
 * down provisional headers, WriteFrame and WriteSamples append chunks through WriteChunk, which
 * notes an index entry for each, and Close adds the index and writes the headers again with the
 * final counts. Headers derives its sizes from written_ and index_, so these must match what is on
 * disk. The first error stays in failure_ and makes later writes return at once, so Close's result
 * covers the whole run.
 */
#include "avi_writer.h"

#include <algorithm>

namespace molvane::render {
namespace {

// Places the first character in the lowest byte, so Bytes::Put, which writes the lowest byte
// first, stores the letters in reading order.
constexpr std::uint32_t FourCc(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
         std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

constexpr std::uint32_t kHasIndex = 0x10, kIsInterleaved = 0x100;  // the main header's flags
constexpr std::uint32_t kKeyFrame = 0x10;                          // an index entry's
constexpr std::uint32_t kVideoChunk = FourCc("00dc"), kAudioChunk = FourCc("01wb");

// Little-endian fields into a growing header.
class Bytes {
 public:
  void Put(std::uint32_t value, int size = 4) {
    for (int index = 0; index < size; ++index) bytes_.push_back(std::uint8_t(value >> (8 * index)));
  }
  void Put(const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), at, at + size);
  }
  // A chunk or list opened: its size is patched by Close.
  std::size_t Open(std::uint32_t id) {
    Put(id);
    Put(0);
    return bytes_.size();
  }
  // start is what Open returned, so the size field is the four bytes before it. The size covers
  // what follows that field, so close a list only once all its contents are in.
  void Close(std::size_t start) {
    const std::uint32_t size = std::uint32_t(bytes_.size() - start);
    for (int index = 0; index < 4; ++index) bytes_[start - 4 + index] = std::uint8_t(size >> (8 * index));
  }
  std::vector<std::uint8_t>& Result() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The size in a chunk header, past which a single RIFF file cannot go.
constexpr unsigned long long kLargestChunkBytes = 0x7FFFFFFF;

}  // namespace

// Without an earlier Close the file is left with no index and with the zero counts that Open
// wrote.
AviWriter::~AviWriter() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

// Builds the whole header block, 324 bytes, from the current members. The fields have fixed
// widths, so the length stays the same and Close can write over the block without touching the
// first chunk.
std::vector<std::uint8_t> AviWriter::Headers() const {
  Bytes out;
  out.Put(FourCc("RIFF"));
  // The final file size less the 8 bytes of 'RIFF' and this field, counting the index still to
  // come. With one 5-byte frame written_ is 338, the index takes 8 + 16, and the result is 354 in
  // a file of 362.
  const unsigned long long riff = written_ + 8 + index_.size() * sizeof(IndexEntry) - 8;
  out.Put(std::uint32_t(riff));
  out.Put(FourCc("AVI "));
  const std::size_t headers = out.Open(FourCc("LIST"));
  out.Put(FourCc("hdrl"));
  const std::size_t main = out.Open(FourCc("avih"));
  out.Put(std::uint32_t(interval_ / 10));  // microseconds a frame
  // The highest data rate: the largest frame times the frames a second, plus the sound. 20000
  // bytes at an interval of 400000 make 500000 a second. The product needs 64 bits and is capped
  // to fit the field.
  out.Put(std::uint32_t(std::min<unsigned long long>(
      0xFFFFFFFF, (std::uint64_t(largestVideoChunk_) * 10000000 / std::max<long long>(interval_, 1)) +
                      audio_.nAvgBytesPerSec)));
  out.Put(0);  // padding granularity
  out.Put(kHasIndex | kIsInterleaved);
  out.Put(frames_);
  out.Put(0);  // initial frames
  out.Put(2);  // streams
  out.Put(std::max(largestVideoChunk_, largestAudioChunk_));
  out.Put(std::uint32_t(video_.biWidth));
  out.Put(std::uint32_t(video_.biHeight < 0 ? -video_.biHeight : video_.biHeight));
  for (int reserved = 0; reserved < 4; ++reserved) out.Put(0);
  out.Close(main);
  // The video: rate / scale frames a second, as the interval in 100 ns units states it.
  std::size_t list = out.Open(FourCc("LIST"));
  out.Put(FourCc("strl"));
  std::size_t header = out.Open(FourCc("strh"));
  out.Put(FourCc("vids"));
  out.Put(video_.biCompression == BI_RGB ? FourCc("DIB ") : video_.biCompression);
  out.Put(0);     // flags
  out.Put(0, 2);  // priority
  out.Put(0, 2);  // language
  out.Put(0);     // initial frames
  // Scale first, then rate: an interval of 400000 gives 10000000 / 400000 = 25 frames a second.
  out.Put(std::uint32_t(interval_));
  out.Put(10000000);
  out.Put(0);  // start
  out.Put(frames_);
  out.Put(largestVideoChunk_);
  out.Put(0xFFFFFFFF);  // quality: the default
  out.Put(0);           // sample size: each chunk a frame
  out.Put(0, 2);
  out.Put(0, 2);
  out.Put(std::uint32_t(video_.biWidth), 2);
  out.Put(std::uint32_t(video_.biHeight < 0 ? -video_.biHeight : video_.biHeight), 2);
  out.Close(header);
  header = out.Open(FourCc("strf"));
  out.Put(&video_, sizeof video_);
  out.Close(header);
  out.Close(list);
  // The sound: one sample frame (a block) the unit.
  list = out.Open(FourCc("LIST"));
  out.Put(FourCc("strl"));
  header = out.Open(FourCc("strh"));
  out.Put(FourCc("auds"));
  out.Put(0);
  out.Put(0);
  out.Put(0, 2);
  out.Put(0, 2);
  out.Put(0);
  // Bytes a block as scale, bytes a second as rate: 4 and 192000 make 48000 blocks a second.
  out.Put(audio_.nBlockAlign);
  out.Put(audio_.nAvgBytesPerSec);
  out.Put(0);
  out.Put(std::uint32_t(audioBytes_ / std::max<WORD>(audio_.nBlockAlign, 1)));
  out.Put(largestAudioChunk_);
  out.Put(0xFFFFFFFF);
  out.Put(audio_.nBlockAlign);
  for (int rectangle = 0; rectangle < 4; ++rectangle) out.Put(0, 2);
  out.Close(header);
  header = out.Open(FourCc("strf"));
  out.Put(&audio_, 16);  // PCM's format: WAVEFORMATEX without its cbSize
  out.Close(header);
  out.Close(list);
  out.Close(headers);
  out.Put(FourCc("LIST"));
  const std::size_t movieStart = out.Result().size();
  // The size field stands at movieStart and does not count itself, hence the 4. During Open
  // written_ is still 0, so this value means nothing until Close writes it again.
  out.Put(std::uint32_t(written_ - movieStart - 4));
  out.Put(FourCc("movi"));
  return std::move(out.Result());
}

HRESULT AviWriter::Open(const std::wstring& path, const BITMAPINFOHEADER& video, long long interval,
                        const WAVEFORMATEX& audio, unsigned long long largestBytes) {
  video_ = video;
  interval_ = interval;
  audio_ = audio;
  largestBytes_ = std::min(largestBytes, kLargestChunkBytes);
  file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return failure_ = HRESULT_FROM_WIN32(GetLastError());
  // The headers' size does not change with their values: written now, again at the end.
  const std::vector<std::uint8_t> headers = Headers();
  written_ = headerBytes_ = headers.size();
  return WriteAt(0, headers);
}

HRESULT AviWriter::WriteAt(unsigned long long at, const std::vector<std::uint8_t>& bytes) {
  if (FAILED(failure_)) return failure_;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(at);
  if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN))
    return failure_ = HRESULT_FROM_WIN32(GetLastError());
  return Append(bytes.data(), bytes.size());
}

// Writes at the current file position, so it has to follow a WriteAt or another Append.
HRESULT AviWriter::Append(const std::uint8_t* bytes, std::size_t size) {
  if (FAILED(failure_)) return failure_;
  DWORD done = 0;
  if (!WriteFile(file_, bytes, DWORD(size), &done, nullptr))
    return failure_ = HRESULT_FROM_WIN32(GetLastError());
  // A write cut short found the disk full.
  if (done != size) return failure_ = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  return S_OK;
}

// Appends one chunk and its index entry. 'movi' stands at headerBytes_ - 4 = 320 and the first
// chunk at 324, so the first entry's offset is 4.
HRESULT AviWriter::WriteChunk(std::uint32_t id, const std::uint8_t* bytes, std::size_t size) {
  if (FAILED(failure_)) return failure_;
  // RIFF chunks start at even offsets: 5 bytes take 6 in the file, while the chunk header and the
  // index still say 5.
  const unsigned long long padded = size + (size & 1);
  // Room for the chunk and, at the end, every index entry.
  if (written_ + 8 + padded + (index_.size() + 1) * sizeof(IndexEntry) + 8 > largestBytes_)
    return failure_ = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  std::vector<std::uint8_t> header(8);
  for (int index = 0; index < 4; ++index) {
    header[index] = std::uint8_t(id >> (8 * index));
    header[4 + index] = std::uint8_t(size >> (8 * index));
  }
  // Offsets count from where 'movi' stands.
  index_.push_back({id, kKeyFrame, std::uint32_t(written_ - (headerBytes_ - 4)), std::uint32_t(size)});
  const std::uint8_t pad = 0;
  HRESULT result = WriteAt(written_, header);
  if (SUCCEEDED(result)) result = Append(bytes, size);
  if (SUCCEEDED(result) && (size & 1) != 0) result = Append(&pad, 1);
  // Moves on only once header, data and pad are all written.
  if (SUCCEEDED(result)) written_ += 8 + padded;
  return result;
}

HRESULT AviWriter::WriteFrame(const std::uint8_t* bytes, std::size_t size) {
  largestVideoChunk_ = std::max(largestVideoChunk_, std::uint32_t(size));
  const HRESULT result = WriteChunk(kVideoChunk, bytes, size);
  if (SUCCEEDED(result)) ++frames_;
  return result;
}

HRESULT AviWriter::WriteSamples(const std::uint8_t* bytes, std::size_t size) {
  largestAudioChunk_ = std::max(largestAudioChunk_, std::uint32_t(size));
  const HRESULT result = WriteChunk(kAudioChunk, bytes, size);
  if (SUCCEEDED(result)) audioBytes_ += size;
  return result;
}

HRESULT AviWriter::Close() {
  // Reached after a failed Open, whose error it returns, or on a second Close.
  if (file_ == INVALID_HANDLE_VALUE) return FAILED(failure_) ? failure_ : S_OK;
  Bytes index;
  index.Put(FourCc("idx1"));
  index.Put(std::uint32_t(index_.size() * sizeof(IndexEntry)));
  for (const IndexEntry& entry : index_) {
    index.Put(entry.id);
    index.Put(entry.flags);
    index.Put(entry.offset);
    index.Put(entry.size);
  }
  // Neither result is checked because failure_ keeps the first error. written_ is not advanced
  // past the index, since Headers adds the index's size itself.
  WriteAt(written_, index.Result());
  WriteAt(0, Headers());
  if (!CloseHandle(file_) && SUCCEEDED(failure_)) failure_ = HRESULT_FROM_WIN32(GetLastError());
  file_ = INVALID_HANDLE_VALUE;
  return failure_;
}

}  // namespace molvane::render
