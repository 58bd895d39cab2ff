#include "pending_file.h"

#include <algorithm>
#include <atomic>

namespace molvane::render {
namespace {

constexpr wchar_t kPartialPrefix[] = L"molvane-";
constexpr wchar_t kPartialSuffix[] = L".partial";
constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
constexpr wchar_t kCommitMutexName[] = L"Local\\molvane-render-commit";

bool IsSeparator(wchar_t character) { return character == L'\\' || character == L'/'; }

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

ULONGLONG CreationTimeOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring InBase(ULONGLONG value, unsigned base) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), kDigits[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

// Reads the digits of a base from text[*position] up to the character `end`; false on
// anything else, no digit, or a value past 64 bits.
bool ReadNumber(const std::wstring& text, std::size_t* position, unsigned base, wchar_t end,
                ULONGLONG* value) {
  *value = 0;
  const std::size_t first = *position;
  for (; *position < text.size() && text[*position] != end; ++*position) {
    const wchar_t* digit = std::find(kDigits, kDigits + base, text[*position]);
    if (digit == kDigits + base || *value > (~0ULL - (digit - kDigits)) / base) return false;
    *value = *value * base + ULONGLONG(digit - kDigits);
  }
  return *position > first && *position < text.size();
}

// The writer a temporary name names, or false when the name is not one of ours.
bool ParsePartialName(const std::wstring& name, DWORD* processId, ULONGLONG* creationTime) {
  const std::wstring prefix = kPartialPrefix, suffix = kPartialSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::wstring middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()) + L".";
  std::size_t position = 0;
  ULONGLONG id = 0, serial = 0;
  if (!ReadNumber(middle, &position, 16, L'-', &id) || id > MAXDWORD) return false;
  ++position;
  if (!ReadNumber(middle, &position, 36, L'-', creationTime)) return false;
  ++position;
  if (!ReadNumber(middle, &position, 10, L'.', &serial) || position + 1 != middle.size()) return false;
  *processId = static_cast<DWORD>(id);
  return true;
}

// Whether the process that wrote a temporary may still run. Asked of the system, and
// answered yes whenever it cannot tell: a live writer's files must never go.
bool WriterRuns(DWORD processId, ULONGLONG creationTime) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  // Ended (its object outlives it while handles to it remain), or the id now another's.
  bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  const ULONGLONG created = CreationTimeOf(process);
  if (runs && created != 0) runs = created == creationTime;
  CloseHandle(process);
  return runs;
}

// Deletes the files (not the folders) directly inside a folder.
void DeleteFilesIn(const std::wstring& folder) {
  for (const std::wstring& file : MatchingFiles(folder, L"*")) DeleteFileW(file.c_str());
}

void RemoveFolder(const std::wstring& folder) {
  DeleteFilesIn(folder);
  RemoveDirectoryW(folder.c_str());
}

std::wstring NameOf(const std::wstring& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

bool SameFileIdentity(const std::wstring& first, const std::wstring& second) {
  BY_HANDLE_FILE_INFORMATION identities[2] = {};
  const std::wstring* paths[2] = {&first, &second};
  for (int index = 0; index < 2; ++index) {
    HANDLE file =
        CreateFileW(paths[index]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(file, &identities[index]);
    CloseHandle(file);
    if (!known) return false;
  }
  return identities[0].dwVolumeSerialNumber == identities[1].dwVolumeSerialNumber &&
         identities[0].nFileIndexHigh == identities[1].nFileIndexHigh &&
         identities[0].nFileIndexLow == identities[1].nFileIndexLow;
}

}  // namespace

std::wstring PartialName(DWORD processId, ULONGLONG creationTime, unsigned serial) {
  return kPartialPrefix + InBase(processId, 16) + L"-" + InBase(creationTime, 36) + L"-" +
         std::to_wstring(serial) + kPartialSuffix;
}

std::wstring NextPartialName() {
  static const ULONGLONG creationTime = CreationTimeOf(GetCurrentProcess());
  static std::atomic<unsigned> serial{0};
  return PartialName(GetCurrentProcessId(), creationTime, ++serial);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  // Under Wine a Linux path keeps its slashes, and messages show the path as it was typed.
  std::size_t end = folder.size();
  while (end > 0 && IsSeparator(folder[end - 1])) --end;
  if (end < folder.size()) return folder.substr(0, end + 1) + name;
  const wchar_t separator =
      folder.find(L'\\') == std::wstring::npos && folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
  return folder + separator + name;
}

std::wstring FolderPrefix(const std::wstring& path) {
  std::size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end == 0 && path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return path.substr(0, end);
}

std::vector<std::wstring> MatchingFiles(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> paths;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(JoinPath(folder, pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return paths;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      paths.push_back(JoinPath(folder, found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(paths.begin(), paths.end());
  return paths;
}

void RemoveStalePartials(const std::wstring& folderPrefix) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folderPrefix + kPartialPrefix + L"*" + kPartialSuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DWORD processId = 0;
    ULONGLONG creationTime = 0;
    if (!ParsePartialName(found.cFileName, &processId, &creationTime) || WriterRuns(processId, creationTime))
      continue;
    const std::wstring path = folderPrefix + found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveFolder(path);  // holds only its writer's files; a folder inside it keeps it
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

CommitLock::CommitLock() : mutex_(CreateMutexW(nullptr, FALSE, kCommitMutexName)) {
  if (mutex_ == nullptr) {
    result_ = LastError();
    return;
  }
  // Abandoned: a run died while committing; the lock is this one's now.
  const DWORD waited = WaitForSingleObject(mutex_, kCommitWaitMilliseconds);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return;
  result_ = waited == WAIT_TIMEOUT ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : LastError();
  CloseHandle(mutex_);
  mutex_ = nullptr;
}

CommitLock::~CommitLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

PendingFile::PendingFile(std::wstring finalPath)
    : finalPath_(std::move(finalPath)), temporaryPath_(FolderPrefix(finalPath_) + NextPartialName()) {}

PendingFile::~PendingFile() {
  if (!committed_) DeleteFileW(temporaryPath_.c_str());
}

HRESULT PendingFile::Commit() {
  if (!MoveFileExW(temporaryPath_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
  committed_ = true;
  return S_OK;
}

PendingFolder::PendingFolder(std::wstring finalPath, std::wstring pattern)
    : finalPath_(std::move(finalPath)), pattern_(std::move(pattern)) {
  std::size_t end = finalPath_.size();
  while (end > 0 && IsSeparator(finalPath_[end - 1])) --end;
  if (end > 0 && finalPath_[end - 1] != L':') finalPath_.resize(end);
}

PendingFolder::~PendingFolder() {
  if (!finished_) Undo();
  // The temporary folder holds only this run's files. The replaced files are the user's:
  // their folder goes only once empty (all moved back).
  if (!finished_ && !temporaryPath_.empty()) RemoveFolder(temporaryPath_);
  if (!replacedPath_.empty()) RemoveDirectoryW(replacedPath_.c_str());
}

void PendingFolder::RemoveStale() const {
  RemoveStalePartials(FolderPrefix(finalPath_));
  if (IsFolder(finalPath_)) RemoveStalePartials(JoinPath(finalPath_, L""));
}

HRESULT PendingFolder::Create() {
  const DWORD attributes = GetFileAttributesW(finalPath_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  intoExisting_ = attributes != INVALID_FILE_ATTRIBUTES;
  temporaryPath_ =
      intoExisting_ ? JoinPath(finalPath_, NextPartialName()) : FolderPrefix(finalPath_) + NextPartialName();
  if (!CreateDirectoryW(temporaryPath_.c_str(), nullptr)) {
    const HRESULT result = LastError();
    temporaryPath_.clear();
    return result;
  }
  return S_OK;
}

HRESULT PendingFolder::Move(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), 0)) return LastError();
  moves_.emplace_back(from, to);
  return S_OK;
}

HRESULT PendingFolder::Commit(bool replace, std::size_t* held) {
  *held = 0;
  if (temporaryPath_.empty()) return E_UNEXPECTED;
  // Renamed whole, unless a final folder exists by now (another run put its own there):
  // then as into an existing one.
  if (!intoExisting_) {
    const HRESULT renamed = Move(temporaryPath_, finalPath_);
    if (SUCCEEDED(renamed) || !IsFolder(finalPath_)) return renamed;
  }
  const HRESULT result = MoveInto(finalPath_, replace, held);
  if (FAILED(result)) Undo();
  return result;
}

HRESULT PendingFolder::MoveInto(const std::wstring& folder, bool replace, std::size_t* held) {
  const std::vector<std::wstring> replaced = MatchingFiles(folder, pattern_);
  if (!replaced.empty() && !replace) {
    *held = replaced.size();
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  }
  // The replaced files are kept aside, in the same folder (so on the same volume), until
  // Finish: an undo puts them back.
  if (!replaced.empty()) {
    replacedPath_ = JoinPath(folder, NextPartialName());
    if (!CreateDirectoryW(replacedPath_.c_str(), nullptr)) {
      const HRESULT result = LastError();
      replacedPath_.clear();
      return result;
    }
  }
  HRESULT result = S_OK;
  for (const std::wstring& file : replaced) {
    if (FAILED(result = Move(file, JoinPath(replacedPath_, NameOf(file))))) return result;
  }
  for (const std::wstring& file : MatchingFiles(temporaryPath_, L"*")) {
    if (FAILED(result = Move(file, JoinPath(folder, NameOf(file))))) return result;
  }
  return S_OK;
}

void PendingFolder::Undo() {
  // Last move first. A move back never replaces a file: one that cannot go back stays.
  for (auto move = moves_.rbegin(); move != moves_.rend(); ++move)
    MoveFileExW(move->second.c_str(), move->first.c_str(), 0);
  moves_.clear();
}

void PendingFolder::Finish() {
  finished_ = true;
  moves_.clear();
  if (!replacedPath_.empty()) RemoveFolder(replacedPath_);
  replacedPath_.clear();
  RemoveDirectoryW(temporaryPath_.c_str());  // emptied by the moves, or renamed into place
}

bool SameFile(const std::wstring& first, const std::wstring& second) {
  wchar_t full[2][MAX_PATH * 4];
  if (GetFullPathNameW(first.c_str(), MAX_PATH * 4, full[0], nullptr) != 0 &&
      GetFullPathNameW(second.c_str(), MAX_PATH * 4, full[1], nullptr) != 0 &&
      lstrcmpiW(full[0], full[1]) == 0)
    return true;
  return SameFileIdentity(first, second);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace molvane::render
