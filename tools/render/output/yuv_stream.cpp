/*
 * Turns frames into planes in one reused buffer and writes them behind a header sent once. Open
 * picks the handle, matrix and buffer size; Write converts into the space after the mark, so mark
 * and planes leave through WriteAll together. A failed write is remembered and ends the later
 * ones.
 */
#include "yuv_stream.h"

#include <cstring>

#include "y4m_header.h"

namespace molvane::render {

// Less the string's closing zero, which must not reach the stream.
constexpr std::size_t kMarkBytes = sizeof yuv::kY4mFrameMark - 1;

YuvStream::~YuvStream() { Close(); }

HRESULT YuvStream::Open(const std::wstring& path, const FrameFormat& format, long long interval) {
  if (path.empty()) {
    // This handle belongs to the process: ownsHandle_ stays false, so Close leaves it open.
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
      return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  } else {
    handle_ =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    ownsHandle_ = true;
  }
  format_ = format;
  matrix_ = yuv::MatrixForHeight(format.height);
  header_ = yuv::Y4mHeader(format.width, format.height, interval, matrix_);
  // Reserved now: a buffer that grew mid-run would for a moment be held twice.
  frame_.resize(kMarkBytes + yuv::PlanesBytes(format.width, format.height));
  // Copied once for the whole run, since ConvertFrame writes only behind it.
  std::memcpy(frame_.data(), yuv::kY4mFrameMark, kMarkBytes);
  return S_OK;
}

HRESULT YuvStream::WriteAll(const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle_, next, chunk, &written, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
    if (written == 0) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    // WriteFile may take less than asked, so the loop advances by what was written.
    next += written;
    size -= written;
  }
  return S_OK;
}

HRESULT YuvStream::Write(const std::uint8_t* frame) {
  if (FAILED(failure_)) return failure_;
  if (handle_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  // Open itself writes nothing, so a stream without frames stays empty. The header is cleared only
  // once it is out, which keeps it from being sent twice.
  if (!header_.empty()) {
    if (FAILED(failure_ = WriteAll(header_.data(), header_.size()))) return failure_;
    header_.clear();
  }
  // The layout wants bytes per pixel: 32 bits give 4, 24 give 3.
  const yuv::FrameLayout layout = {format_.width, format_.height, format_.bitCount / 8,
                                   std::size_t(format_.Stride())};
  yuv::ConvertFrame(yuv::SelectedConverter(), frame, layout, matrix_, frame_.data() + kMarkBytes);
  failure_ = WriteAll(frame_.data(), frame_.size());
  return failure_;
}

HRESULT YuvStream::Close() {
  if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(handle_) && SUCCEEDED(failure_)) failure_ = HRESULT_FROM_WIN32(GetLastError());
  }
  // Reset for standard output as well, so a Write after Close is refused and a second Close does
  // nothing more.
  handle_ = INVALID_HANDLE_VALUE;
  ownsHandle_ = false;
  return failure_;
}

}  // namespace molvane::render
