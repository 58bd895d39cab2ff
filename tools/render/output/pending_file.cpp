#include "pending_file.h"

#include <utility>

namespace molvane::render {

PendingFile::PendingFile(std::wstring finalPath)
    : finalPath_(std::move(finalPath)), temporaryPath_(finalPath_ + L".partial") {}

PendingFile::~PendingFile() {
  if (!committed_) DeleteFileW(temporaryPath_.c_str());
}

HRESULT PendingFile::Commit() {
  if (!MoveFileExW(temporaryPath_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  committed_ = true;
  return S_OK;
}

}  // namespace molvane::render
