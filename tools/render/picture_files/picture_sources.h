// The pictures a render takes, from the command line's sources: a picture as it is, a
// folder as its pictures in name order, a list file as the paths it names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace molvane::render {

// Where pictures come from, in the order given: a picture or a folder of pictures, or a
// list file naming them one a line.
struct PictureSource {
  std::wstring path;
  bool isList = false;
};

// The file names a folder contributes: PNG, JPEG, BMP, GIF, TIFF and ICO by extension.
bool IsPictureName(const std::wstring& name);

// The pictures of a folder in name order (ignoring case, then by case), hidden files
// and subfolders left out, each path joined with the folder's own separator.
HRESULT FolderPictures(const std::wstring& folder, std::vector<std::wstring>* pictures, std::string* error);

// The paths a list file names in order: one a line, UTF-8, blank lines skipped, a
// relative path taken from the list's folder. A named folder gives its pictures.
HRESULT ListedPictures(const std::wstring& list, std::vector<std::wstring>* pictures, std::string* error);

struct PictureSelection {
  std::vector<std::wstring> pictures;  // empty: the built-in pair
  bool slideshow = false;              // three or more pictures, a folder, a list, or --hold
};

// Every source expanded in order; held (--hold) makes a slideshow of any number. A refusal
// is one line in *error; usage is set when it is a mistake of the command line rather
// than of the files.
HRESULT SelectPictures(const std::vector<PictureSource>& sources, bool held, PictureSelection* selection,
                       bool* usage, std::string* error);

}  // namespace molvane::render
