// A random-access byte stream over one file, safe to call from several threads: the
// storage behind the file sink's IStream.
#pragma once

#include <windows.h>

#include <string>

namespace molvane::render {

constexpr ULONGLONG kNoSizeLimit = ~0ULL;

class FileStream {
 public:
  FileStream() { InitializeCriticalSection(&lock_); }
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Creates (or truncates) the file for reading and writing. A write that would take the
  // file past sizeLimit bytes fails with HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE).
  HRESULT Open(const std::wstring& path, ULONGLONG sizeLimit = kNoSizeLimit);
  // Closes the file; later calls fail with E_UNEXPECTED.
  HRESULT Close();

  HRESULT Read(void* data, ULONG size, ULONG* read);
  HRESULT Write(const void* data, ULONG size, ULONG* written);
  HRESULT WriteAt(ULONGLONG offset, const void* data, ULONG size);
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position);  // origin: STREAM_SEEK_*
  HRESULT SetSize(ULONGLONG size);                                 // the position stays where it was
  HRESULT Size(ULONGLONG* size);

  // The first write failure met, or S_OK: a short file must not pass as a finished one.
  // After it, writes are dropped and answer success: the file is lost anyway, and a muxer
  // whose every write fails cannot stop, which keeps it in its graph for good.
  HRESULT FirstFailure();

 private:
  HRESULT Remember(HRESULT result);

  CRITICAL_SECTION lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  ULONGLONG sizeLimit_ = kNoSizeLimit;
  HRESULT firstFailure_ = S_OK;
};

}  // namespace molvane::render
