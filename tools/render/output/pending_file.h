// Outputs written under temporary names beside their final ones and put in place only
// when the whole run succeeded, so a failure leaves nothing behind (and an earlier output
// of the same name untouched).
//
// A temporary name is short and independent of the output's, so that it fits beside any
// output name: "molvane-<process id>-<creation time>-<serial>.partial", the writer's
// process id in hexadecimal, its creation time (100 ns units) in base 36 and a serial
// number within the run. Two runs never share one, and the name tells a later run whether
// its writer still runs: a process id alone may be reused, the pair may not. A run that
// was killed leaves its temporaries behind; the next run into that folder removes them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace molvane::render {

// How long a commit waits for another run's commit to end.
constexpr DWORD kCommitWaitMilliseconds = 60000;

// The temporary name of the process with this id and creation time.
std::wstring PartialName(DWORD processId, ULONGLONG creationTime, unsigned serial);
// This process's next temporary name.
std::wstring NextPartialName();

// name inside folder, with the separator the folder was written with ("a/fr" gives
// "a/fr/name", "C:\fr" gives "C:\fr\name", "" gives name); trailing separators fold into one.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The path up to its last separator, kept: "a/b.avi" gives "a/", "b.avi" gives "", "C:b" gives "C:".
std::wstring FolderPrefix(const std::wstring& path);
// The files (not folders) matching a wildcard such as "frame-*.png" in folder, sorted.
std::vector<std::wstring> MatchingFiles(const std::wstring& folder, const std::wstring& pattern);

// The same file by its full name (case aside), or, when both exist, by the file itself.
bool SameFile(const std::wstring& first, const std::wstring& second);
bool IsFolder(const std::wstring& path);

// Removes the temporaries in the folder a FolderPrefix names whose writer no longer runs;
// never one of a running writer, nor a file of any other name.
void RemoveStalePartials(const std::wstring& folderPrefix);

// Held while a run puts its outputs in place: the commits of all runs on the system
// follow one another, so two runs writing the same outputs never mix them.
class CommitLock {
 public:
  CommitLock();
  ~CommitLock();
  CommitLock(const CommitLock&) = delete;
  CommitLock& operator=(const CommitLock&) = delete;

  // S_OK once held; HRESULT_FROM_WIN32(ERROR_TIMEOUT) when another commit did not end in time.
  HRESULT Result() const { return result_; }

 private:
  HANDLE mutex_ = nullptr;
  HRESULT result_ = S_OK;
};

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

// A folder of files written into a temporary folder and put in place as a whole. The
// temporary folder is made beside the final one when that does not exist yet, and renamed
// into place; into an existing folder (which stays, with whatever else it holds) the files
// are moved in place of those of the pattern, every move undone when one fails.
class PendingFolder {
 public:
  // pattern: the files (a wildcard such as "frame-*.png") this folder's files replace.
  PendingFolder(std::wstring finalPath, std::wstring pattern);
  ~PendingFolder();
  PendingFolder(const PendingFolder&) = delete;
  PendingFolder& operator=(const PendingFolder&) = delete;

  // Removes the temporaries of writers that no longer run, beside the final folder and in it.
  void RemoveStale() const;
  // Makes the temporary folder. HRESULT_FROM_WIN32(ERROR_DIRECTORY): the final path is a file.
  HRESULT Create();
  // Whether the final folder existed when Create looked.
  bool IntoExistingFolder() const { return intoExisting_; }
  const std::wstring& TemporaryPath() const { return temporaryPath_; }

  // Puts the files in place, all or nothing. Unless replace, a final folder that holds
  // files of the pattern by now is left as it is: HRESULT_FROM_WIN32(ERROR_FILE_EXISTS),
  // with *held their number.
  HRESULT Commit(bool replace, std::size_t* held);
  // Takes a commit back, for an output after it that could not be put in place.
  void Undo();
  // Once every output is in place: removes the files this folder's replaced.
  void Finish();

 private:
  HRESULT Move(const std::wstring& from, const std::wstring& to);
  HRESULT MoveInto(const std::wstring& folder, bool replace, std::size_t* held);

  std::wstring finalPath_;  // without trailing separators, but for a root
  std::wstring pattern_;
  std::wstring temporaryPath_;
  std::wstring replacedPath_;                                 // the replaced files, inside the final folder
  std::vector<std::pair<std::wstring, std::wstring>> moves_;  // what Commit moved, in order
  bool intoExisting_ = false;
  bool finished_ = false;
};

}  // namespace molvane::render
