#include "picture_sources.h"

#include <algorithm>
#include <cwctype>

#include "text.h"

namespace molvane::render {
namespace {

constexpr const wchar_t* kPictureExtensions[] = {L".png", L".jpg", L".jpeg", L".jpe",  L".bmp",
                                                 L".dib", L".gif", L".tif",  L".tiff", L".ico"};

std::wstring Lowered(std::wstring text) {
  for (wchar_t& character : text) character = static_cast<wchar_t>(std::towlower(character));
  return text;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSeparator(wchar_t character) { return character == L'\\' || character == L'/'; }

// folder + name with the separator the user wrote: under Wine a Linux path keeps its slashes.
std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  const wchar_t separator =
      folder.find(L'\\') == std::wstring::npos && folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
  return folder + separator + name;
}

// "C:\x", "\x", "/x" and "\\server\x" stand on their own; anything else is relative.
bool IsRooted(const std::wstring& path) {
  return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return L"";
  return path.substr(0, last + 1);
}

// A picture as it is, a folder as its pictures.
HRESULT Expand(const std::wstring& path, std::vector<std::wstring>* pictures, bool* sawFolder,
               std::string* error) {
  if (!IsFolder(path)) {
    pictures->push_back(path);
    return S_OK;
  }
  *sawFolder = true;
  return FolderPictures(path, pictures, error);
}

}  // namespace

bool IsPictureName(const std::wstring& name) {
  const std::size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) return false;
  const std::wstring extension = Lowered(name.substr(dot));
  return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), extension) !=
         std::end(kPictureExtensions);
}

HRESULT FolderPictures(const std::wstring& folder, std::vector<std::wstring>* pictures, std::string* error) {
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW(Joined(folder, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
    *error = "cannot read the folder '" + Utf8(folder) + "': " + DescribeResult(result);
    return result;
  }
  std::vector<std::wstring> names;
  do {
    const bool skipped = (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) != 0 ||
                         found.cFileName[0] == L'.';
    if (!skipped && IsPictureName(found.cFileName)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    const HRESULT result = HRESULT_FROM_WIN32(ended);
    *error = "cannot read the folder '" + Utf8(folder) + "': " + DescribeResult(result);
    return result;
  }
  if (names.empty()) {
    *error = "the folder '" + Utf8(folder) + "' holds no pictures (PNG, JPEG, BMP, GIF, TIFF, ICO)";
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  std::sort(names.begin(), names.end(), [](const std::wstring& left, const std::wstring& right) {
    const std::wstring a = Lowered(left), b = Lowered(right);
    return a != b ? a < b : left < right;
  });
  for (const std::wstring& name : names) pictures->push_back(Joined(folder, name));
  return S_OK;
}

HRESULT ListedPictures(const std::wstring& list, std::vector<std::wstring>* pictures, std::string* error) {
  HANDLE file = CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HRESULT result = S_OK;
  std::string bytes;
  if (file == INVALID_HANDLE_VALUE) {
    result = HRESULT_FROM_WIN32(GetLastError());
  } else {
    char buffer[65536];
    DWORD read = 0;
    BOOL reading;
    while ((reading = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0)
      bytes.append(buffer, read);
    if (!reading) result = HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
  }
  if (FAILED(result)) {
    *error = "cannot read the list '" + Utf8(list) + "': " + DescribeResult(result);
    return result;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  const std::wstring base = FolderOf(list);
  const std::size_t before = pictures->size();
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    begin = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::wstring path = Wide(line);
    bool sawFolder = false;
    if (FAILED(result = Expand(IsRooted(path) ? path : base + path, pictures, &sawFolder, error)))
      return result;
  }
  if (pictures->size() == before) {
    *error = "the list '" + Utf8(list) + "' names no pictures";
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return S_OK;
}

HRESULT SelectPictures(const std::vector<PictureSource>& sources, bool held, PictureSelection* selection,
                       bool* usage, std::string* error) {
  *selection = PictureSelection();
  *usage = false;
  bool sawFolderOrList = false;
  for (const PictureSource& source : sources) {
    HRESULT result;
    if (source.isList) {
      sawFolderOrList = true;
      result = ListedPictures(source.path, &selection->pictures, error);
    } else {
      result = Expand(source.path, &selection->pictures, &sawFolderOrList, error);
    }
    if (FAILED(result)) return result;
  }
  selection->slideshow = held || sawFolderOrList || selection->pictures.size() >= 3;
  if (!selection->slideshow && selection->pictures.size() == 1) {
    *usage = true;
    *error = "only one picture given: give FROM and TO, or none for the built-in pair";
    return E_INVALIDARG;
  }
  return S_OK;
}

}  // namespace molvane::render
