/*
 * Writes a header and then samples to a file, keeping the first failure in failure_, which stops
 * later writes and is returned by Close. The header is written once, in Open, and not revisited,
 * so the bytes passed to Write afterwards have to add up to dataBytes.
 */
#include "wave_file.h"

#include "wave_header.h"

namespace molvane::render {

WaveFile::~WaveFile() { Close(); }

HRESULT WaveFile::Open(const std::wstring& path, std::uint32_t rate, std::uint16_t channels,
                       std::uint32_t dataBytes) {
  handle_ =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return failure_ = HRESULT_FROM_WIN32(GetLastError());
  const auto header = WaveHeader(rate, channels, dataBytes);
  return Write(header.data(), header.size());
}

HRESULT WaveFile::Write(const std::uint8_t* bytes, std::size_t size) {
  if (FAILED(failure_)) return failure_;
  // Reached when Write comes before Open or after Close.
  if (handle_ == INVALID_HANDLE_VALUE) return failure_ = E_HANDLE;
  while (size != 0) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so 600 MiB go out as 256, 256 and 88.
    const DWORD part = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!WriteFile(handle_, bytes, part, &written, nullptr))
      return failure_ = HRESULT_FROM_WIN32(GetLastError());
    if (written == 0) return failure_ = HRESULT_FROM_WIN32(ERROR_DISK_FULL);  // a write cut short
    bytes += written;
    size -= written;
  }
  return S_OK;
}

HRESULT WaveFile::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    // An earlier write failure is kept over one from closing.
    if (!CloseHandle(handle_) && SUCCEEDED(failure_)) failure_ = HRESULT_FROM_WIN32(GetLastError());
    handle_ = INVALID_HANDLE_VALUE;
  }
  return failure_;
}

}  // namespace molvane::render
