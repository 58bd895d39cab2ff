// The pictures a render takes, from the command line's sources: a picture as it is, a
// folder as its pictures in name order, a list file as the paths it names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "show_plan.h"

namespace molvane::render {

// Where pictures come from, in the order given: a picture or a folder of pictures, or a
// list file naming them one a line.
struct PictureSource {
  std::wstring path;
  bool isList = false;
};

// The file names a folder contributes: PNG, JPEG, BMP, GIF, TIFF and ICO by extension.
bool IsPictureName(const std::wstring& name);

// How folders are read.
constexpr int kDeepestFolder = 32;  // levels below a folder --recursive reads

struct FolderReading {
  bool recursive = false;  // subfolders' pictures too, after the folder's own, in name order
  int depth = 0;           // levels below the folder given
};

// What reading folders found besides their pictures.
struct FolderFindings {
  std::vector<std::wstring> folders;  // every folder read, as joined from the source
  std::size_t ownOutputs = 0;         // PNG files this tool wrote (frames, sheets), left out
};

// The pictures of a folder in name order (ignoring case, then by case), hidden files
// and subfolders left out (or, recursive, read after it), each path joined with the
// folder's own separator. PNG files this tool wrote are left out and counted.
HRESULT FolderPictures(const std::wstring& folder, std::vector<std::wstring>* pictures, std::string* error,
                       const FolderReading& reading = {}, FolderFindings* findings = nullptr);

// The paths a list file names in order: one a line, UTF-8 or UTF-16 with its byte-order
// mark, blank lines skipped, a relative path taken from the list's folder. A named folder
// gives its pictures. Every refusal names the list. A line may give its picture's timing
// after the path (list_line.h); timings, when not null, takes one entry a picture, and
// origins the list and line each came from ("the list 'a.txt', line 3").
HRESULT ListedPictures(const std::wstring& list, std::vector<std::wstring>* pictures, std::string* error,
                       const FolderReading& reading = {}, FolderFindings* findings = nullptr,
                       std::vector<PictureTiming>* timings = nullptr,
                       std::vector<std::string>* origins = nullptr);

struct PictureSelection {
  std::vector<std::wstring> pictures;  // empty: the built-in pair
  bool slideshow = false;              // three or more pictures, a folder, a list, or --hold
  // One entry a picture: the timing its list line gives (none for the rest), and where it
  // came from (empty but for a list's).
  std::vector<PictureTiming> timings;
  std::vector<std::string> origins;
  FolderFindings findings;
};

// Every source expanded in order; held (--hold) makes a slideshow of any number. A refusal
// is one line in *error; usage is set when it is a mistake of the command line rather
// than of the files.
HRESULT SelectPictures(const std::vector<PictureSource>& sources, bool held, PictureSelection* selection,
                       bool* usage, std::string* error, const FolderReading& reading = {});

// The pictures in an order drawn from seed, the same for a seed on every machine; the
// selection's timings and origins, when given, follow their pictures.
void ShufflePictures(std::vector<std::wstring>* pictures, unsigned long seed,
                     PictureSelection* following = nullptr);

// Whether path is the folder, or inside it (full paths compared, case aside).
bool IsWithinFolder(const std::wstring& path, const std::wstring& folder);

}  // namespace molvane::render
