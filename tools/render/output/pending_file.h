// An output file written under a temporary name beside its final one and moved into
// place only when the whole run succeeded, so a failure leaves nothing behind (and an
// earlier file of the same name untouched).
#pragma once

#include <windows.h>

#include <string>

namespace molvane::render {

class PendingFile {
 public:
  explicit PendingFile(std::wstring finalPath);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::wstring& FinalPath() const { return finalPath_; }
  const std::wstring& TemporaryPath() const { return temporaryPath_; }

  // Moves the temporary file to the final name, replacing what was there.
  HRESULT Commit();

 private:
  std::wstring finalPath_;
  std::wstring temporaryPath_;
  bool committed_ = false;
};

}  // namespace molvane::render
