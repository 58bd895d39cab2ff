/*
 * Serialises reads, writes and seeks on one Win32 file handle whose position all callers share.
 * Open comes first; until then, and after Close, calls that need the file fail. A critical section
 * may be entered again by the thread that holds it, so Write, WriteAt and SetSize call Seek with
 * the lock already taken. Once a failure is kept, Write and SetSize on an open file report success
 * without touching it, so FirstFailure is what tells whether the file is whole.
 */
#include "file_stream.h"

#include "com_pieces.h"

namespace molvane::render {
namespace {

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

FileStream::~FileStream() {
  // The result is lost here; a caller who needs to know whether closing failed calls Close first.
  Close();
  DeleteCriticalSection(&lock_);
}

HRESULT FileStream::Open(const std::wstring& path, ULONGLONG sizeLimit) {
  Locked locked(&lock_);
  if (file_ != INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  sizeLimit_ = sizeLimit;
  file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  return file_ == INVALID_HANDLE_VALUE ? LastError() : S_OK;
}

HRESULT FileStream::Close() {
  Locked locked(&lock_);
  if (file_ == INVALID_HANDLE_VALUE) return S_FALSE;
  const BOOL closed = CloseHandle(file_);
  // The handle is forgotten even when closing fails, so it is never closed twice.
  file_ = INVALID_HANDLE_VALUE;
  return closed ? S_OK : Remember(LastError());
}

// Keeps the first failure only and returns its argument unchanged, so it can wrap a return value.
// The caller holds the lock.
HRESULT FileStream::Remember(HRESULT result) {
  if (FAILED(result) && SUCCEEDED(firstFailure_)) firstFailure_ = result;
  return result;
}

HRESULT FileStream::FirstFailure() {
  Locked locked(&lock_);
  return firstFailure_;
}

HRESULT FileStream::Read(void* data, ULONG size, ULONG* read) {
  Locked locked(&lock_);
  if (read != nullptr) *read = 0;
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  DWORD done = 0;
  if (!ReadFile(file_, data, size, &done, nullptr)) return LastError();
  if (read != nullptr) *read = done;
  // A short read is no failure: asking for 100 bytes with 40 left gives 40 and S_FALSE.
  return done == size ? S_OK : S_FALSE;
}

HRESULT FileStream::Write(const void* data, ULONG size, ULONG* written) {
  Locked locked(&lock_);
  if (written != nullptr) *written = 0;
  if (file_ == INVALID_HANDLE_VALUE) return Remember(E_UNEXPECTED);
  if (FAILED(firstFailure_)) {
    // Claims the full size so that a caller checking the count carries on; the position does not
    // move.
    if (written != nullptr) *written = size;
    return S_OK;
  }
  ULONGLONG position = 0;
  HRESULT result = Seek(0, STREAM_SEEK_CUR, &position);
  if (FAILED(result)) return Remember(result);
  // Checked before anything is written: with a limit of 1000 and the position at 900, 100 bytes
  // pass and 101 fail whole. No sum can exceed kNoSizeLimit.
  if (position + size > sizeLimit_) return Remember(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  DWORD done = 0;
  if (!WriteFile(file_, data, size, &done, nullptr)) return Remember(LastError());
  if (written != nullptr) *written = done;
  return done == size ? S_OK : Remember(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
}

// Seeks and writes under one hold of the lock, so another thread cannot move the position in
// between.
HRESULT FileStream::WriteAt(ULONGLONG offset, const void* data, ULONG size) {
  Locked locked(&lock_);
  HRESULT result = Seek(static_cast<LONGLONG>(offset), STREAM_SEEK_SET, nullptr);
  return SUCCEEDED(result) ? Write(data, size, nullptr) : Remember(result);
}

HRESULT FileStream::Seek(LONGLONG move, DWORD origin, ULONGLONG* position) {
  Locked locked(&lock_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  DWORD method;
  switch (origin) {
    case STREAM_SEEK_SET:
      method = FILE_BEGIN;
      break;
    case STREAM_SEEK_CUR:
      method = FILE_CURRENT;
      break;
    case STREAM_SEEK_END:
      method = FILE_END;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  LARGE_INTEGER distance, reached;
  distance.QuadPart = move;
  if (!SetFilePointerEx(file_, distance, &reached, method)) return STG_E_INVALIDFUNCTION;
  if (position != nullptr) *position = static_cast<ULONGLONG>(reached.QuadPart);
  return S_OK;
}

HRESULT FileStream::SetSize(ULONGLONG size) {
  Locked locked(&lock_);
  if (FAILED(firstFailure_)) return S_OK;
  if (size > sizeLimit_) return Remember(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  ULONGLONG position = 0;
  HRESULT result = Seek(0, STREAM_SEEK_CUR, &position);
  // SetEndOfFile cuts or extends at the current position, so the position is moved to size and
  // then back. From 5000 with size 2000, the file ends at 2000 and the position returns to 5000,
  // beyond the end.
  if (SUCCEEDED(result)) result = Seek(static_cast<LONGLONG>(size), STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(result) && !SetEndOfFile(file_)) result = LastError();
  if (SUCCEEDED(result)) result = Seek(static_cast<LONGLONG>(position), STREAM_SEEK_SET, nullptr);
  return Remember(result);
}

HRESULT FileStream::Size(ULONGLONG* size) {
  Locked locked(&lock_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file_, &value)) return LastError();
  *size = static_cast<ULONGLONG>(value.QuadPart);
  return S_OK;
}

}  // namespace molvane::render
