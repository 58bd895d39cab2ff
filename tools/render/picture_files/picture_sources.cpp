/*
 * Turns the sources a user names, which are pictures, folders and list files, into one ordered
 * list of picture paths. SelectPictures walks the sources; Expand and ListedPictures append to the
 * same vector, and both reach FolderPictures for folders, which calls itself for subfolders.
 * Timings and origins run parallel to the pictures, so every step that adds or moves a picture
 * must keep the three at equal length and in the same order. ShufflePictures and IsWithinFolder
 * work on their own, on paths already chosen.
 */
#include "picture_sources.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <random>

#include "list_line.h"
#include "png_mark.h"
#include "text.h"

namespace molvane::render {
namespace {

// IsPictureName compares these with a lowered extension, so an entry must be in lower case and
// start with its dot.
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
  // "photos/sea" gets a slash, "C:\photos" a backslash. A bare "photos", or a path that mixes
  // both, gets a backslash.
  const wchar_t separator =
      folder.find(L'\\') == std::wstring::npos && folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
  return folder + separator + name;
}

// "C:\x", "\x", "/x" and "\\server\x" stand on their own; anything else is relative.
bool IsRooted(const std::wstring& path) {
  // The second test looks only for the colon, so "C:x" counts as rooted too and is not put behind
  // the list's folder.
  return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

std::wstring FolderOf(const std::wstring& path) {
  // The separator is kept, so a name can be appended directly. A list named without a folder gives
  // an empty string, which leaves its entries relative to the current directory.
  const std::size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return L"";
  return path.substr(0, last + 1);
}

// A picture as it is, a folder as its pictures.
HRESULT Expand(const std::wstring& path, std::vector<std::wstring>* pictures, bool* sawFolder,
               std::string* error, const FolderReading& reading, FolderFindings* findings) {
  // A path that does not exist is no folder either and is passed on as a picture; nothing here
  // checks that it can be opened.
  if (!IsFolder(path)) {
    pictures->push_back(path);
    return S_OK;
  }
  *sawFolder = true;
  return FolderPictures(path, pictures, error, reading, findings);
}

// Whether a PNG file carries the mark of this tool's own outputs.
bool IsOwnOutput(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::uint8_t head[kPngMarkHeadBytes] = {};
  DWORD read = 0;
  const BOOL done = ReadFile(file, head, sizeof head, &read, nullptr);
  CloseHandle(file);
  return done && IsMarkedPng(head, read);
}

bool NameOrder(const std::wstring& left, const std::wstring& right) {
  const std::wstring a = Lowered(left), b = Lowered(right);
  // Names that differ only in case, such as "A.png" and "a.png", fall back to the exact
  // comparison. Without it they would count as equal, and std::sort promises no order for equals.
  return a != b ? a < b : left < right;
}

// A list's bytes as UTF-8: UTF-16 (either byte order) by its byte-order mark, and UTF-8's
// own mark dropped.
std::string ListText(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0, big = bytes.compare(0, 2, "\xFE\xFF") == 0;
  if (!little && !big) return bytes;
  std::wstring text;
  // Starts after the 2-byte mark and takes whole pairs, so an odd last byte is dropped.
  for (std::size_t index = 2; index + 1 < bytes.size(); index += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[index]),
                   second = static_cast<unsigned char>(bytes[index + 1]);
    // The bytes 41 00 after a little-endian mark, or 00 41 after a big-endian one, both give
    // 0x0041, the letter A.
    text.push_back(static_cast<wchar_t>(little ? first | second << 8 : first << 8 | second));
  }
  return Utf8(text);
}

bool HoldsControlCharacter(const std::string& line) {
  // Tabs pass because they may separate settings. Zero bytes do not, so Latin text in UTF-16
  // without its mark is caught here rather than read as odd paths.
  return std::any_of(line.begin(), line.end(), [](char character) {
    const unsigned char byte = static_cast<unsigned char>(character);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

}  // namespace

bool IsPictureName(const std::wstring& name) {
  const std::size_t dot = name.find_last_of(L'.');
  // A dot in first place starts a hidden name and not an extension, so ".png" alone is no picture.
  if (dot == std::wstring::npos || dot == 0) return false;
  const std::wstring extension = Lowered(name.substr(dot));
  return std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), extension) !=
         std::end(kPictureExtensions);
}

HRESULT FolderPictures(const std::wstring& folder, std::vector<std::wstring>* pictures, std::string* error,
                       const FolderReading& reading, FolderFindings* findings) {
  // Stands in when the caller wants no findings, so the code below and the recursive calls can
  // write through the pointer without testing it.
  FolderFindings own;
  if (findings == nullptr) findings = &own;
  findings->folders.push_back(folder);
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW(Joined(folder, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
    *error = "cannot read the folder '" + Utf8(folder) + "': " + DescribeResult(result);
    return result;
  }
  std::vector<std::wstring> names, subfolders;
  // FindFirstFileW has already delivered the first entry, so the body runs once before the next is
  // asked for.
  do {
    // The test for a leading dot also drops "." and "..", which would otherwise send the recursion
    // round in circles.
    const bool hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || found.cFileName[0] == L'.';
    const bool folderFound = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a folder is not followed: it may lead back up the tree.
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (hidden) continue;
    if (folderFound) {
      if (reading.recursive && !link) subfolders.push_back(found.cFileName);
    } else if (IsPictureName(found.cFileName)) {
      // Pictures this tool wrote are counted and left out, so that running it again on the same
      // folder does not take its results as input.
      if (IsOwnOutput(Joined(folder, found.cFileName))) {
        ++findings->ownOutputs;
      } else {
        names.push_back(found.cFileName);
      }
    }
  } while (FindNextFileW(search, &found));
  // Must be read before FindClose, which may change the last error. Any code but
  // ERROR_NO_MORE_FILES means that the listing broke off early, and a partial list is not used.
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    const HRESULT result = HRESULT_FROM_WIN32(ended);
    *error = "cannot read the folder '" + Utf8(folder) + "': " + DescribeResult(result);
    return result;
  }
  // The vector may already hold pictures from other sources, so emptiness is judged below by
  // growth and not by size.
  const std::size_t before = pictures->size();
  std::sort(names.begin(), names.end(), NameOrder);
  // A folder's own pictures come before those of its subfolders, each group in name order whatever
  // order the file system gave.
  for (const std::wstring& name : names) pictures->push_back(Joined(folder, name));
  std::sort(subfolders.begin(), subfolders.end(), NameOrder);
  for (const std::wstring& name : subfolders) {
    FolderReading below = reading;
    // The copy is one level deeper and the caller's reading stays as it was, so sibling subfolders
    // all start from the same depth.
    if (++below.depth > kDeepestFolder) {
      *error = "the folder '" + Utf8(folder) + "' is more than " + std::to_string(kDeepestFolder) +
               " levels below the one given: does a link lead back up the tree?";
      return HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME);
    }
    std::string ignored;
    // A subfolder without pictures is passed over; one that cannot be read stops the run.
    const HRESULT result = FolderPictures(Joined(folder, name), pictures, &ignored, below, findings);
    // ERROR_FILE_NOT_FOUND is what this function returns for a folder without pictures, so that
    // one code is let through. Its message is discarded, because the folder above may still have
    // pictures of its own.
    if (FAILED(result) && result != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
      *error = ignored;
      return result;
    }
  }
  // Tested after the subfolders, so a folder whose pictures all lie deeper is not called empty.
  if (pictures->size() == before) {
    *error = "the folder '" + Utf8(folder) + "' holds no pictures (PNG, JPEG, BMP, GIF, TIFF, ICO)";
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return S_OK;
}

// Reads the whole list, then treats it line by line; folders it names are expanded in place. On
// failure, pictures from earlier lines remain in *pictures.
HRESULT ListedPictures(const std::wstring& list, std::vector<std::wstring>* pictures, std::string* error,
                       const FolderReading& reading, FolderFindings* findings,
                       std::vector<PictureTiming>* timings, std::vector<std::string>* origins) {
  HANDLE file = CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HRESULT result = S_OK;
  std::string bytes;
  if (file == INVALID_HANDLE_VALUE) {
    result = HRESULT_FROM_WIN32(GetLastError());
  } else {
    char buffer[65536];
    DWORD read = 0;
    // Hides the parameter of the same name inside this block only; the call to Expand further down
    // uses the parameter again.
    BOOL reading;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop with reading
    // still true. A false value after the loop therefore means a real read error.
    while ((reading = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0)
      bytes.append(buffer, read);
    if (!reading) result = HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
  }
  if (FAILED(result)) {
    *error = "cannot read the list '" + Utf8(list) + "': " + DescribeResult(result);
    return result;
  }
  bytes = ListText(bytes);
  const std::wstring base = FolderOf(list);
  const std::size_t before = pictures->size();
  std::size_t begin = 0;
  // The number goes up in the loop header, so blank lines skipped by continue are counted too and
  // messages match what an editor shows.
  for (int lineNumber = 1; begin < bytes.size(); ++lineNumber) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    begin = end + 1;
    // Removes the '\r' of a Windows line end together with trailing blanks, which would otherwise
    // become part of an unquoted path.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = "the list '" + Utf8(list) + "', line " + std::to_string(lineNumber);
    if (HoldsControlCharacter(line)) {
      *error =
          where + ", is not a path: the list is one path a line, in UTF-8 or UTF-16 with its byte-order mark";
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    ListLine parsed;
    std::string reason;
    if (!ParseListLine(line, &parsed, &reason)) {
      *error = where + ": " + reason;
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    const std::wstring named = Wide(parsed.path);
    // Relative entries are taken from the list's own folder and not from the current directory, so
    // a list can move together with its pictures.
    const std::wstring path = IsRooted(named) ? named : base + named;
    bool sawFolder = false;
    if (FAILED(result = Expand(path, pictures, &sawFolder, error, reading, findings))) {
      *error = where + ": " + *error;
      return result;
    }
    // A folder's pictures take the line's timing each.
    if (timings != nullptr) timings->resize(pictures->size(), parsed.timing);
    // resize fills only the new places. If 3 pictures were there and a folder added 4, entries 3
    // to 6 get this line's text, provided the vector already had 3 entries.
    if (origins != nullptr) origins->resize(pictures->size(), where);
  }
  if (pictures->size() == before) {
    *error = "the list '" + Utf8(list) + "' names no pictures";
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return S_OK;
}

// Gathers all sources in the order given and then decides between a slideshow and a single pair.
// *usage is set only when the number of pictures is wrong, which lets the caller tell that from a
// file it could not read.
HRESULT SelectPictures(const std::vector<PictureSource>& sources, bool held, PictureSelection* selection,
                       bool* usage, std::string* error, const FolderReading& reading) {
  *selection = PictureSelection();
  *usage = false;
  bool sawFolderOrList = false;
  for (const PictureSource& source : sources) {
    HRESULT result;
    if (source.isList) {
      sawFolderOrList = true;
      result = ListedPictures(source.path, &selection->pictures, error, reading, &selection->findings,
                              &selection->timings, &selection->origins);
    } else {
      result =
          Expand(source.path, &selection->pictures, &sawFolderOrList, error, reading, &selection->findings);
    }
    if (FAILED(result)) return result;
    // Pictures named directly bring no timing or origin, so both vectors are filled up with empty
    // entries after each source. Without this, a list that comes next would have its first line's
    // timing spread over the earlier pictures as well.
    selection->timings.resize(selection->pictures.size());
    selection->origins.resize(selection->pictures.size());
  }
  // Two pictures named directly remain a pair, but the same two from a folder or a list make a
  // slideshow, as does any number when held is set.
  selection->slideshow = held || sawFolderOrList || selection->pictures.size() >= 3;
  // No pictures at all is not an error here, since that asks for the built-in pair.
  if (!selection->slideshow && selection->pictures.size() == 1) {
    *usage = true;
    *error = "only one picture given: give FROM and TO, or none for the built-in pair";
    return E_INVALIDARG;
  }
  return S_OK;
}

void ShufflePictures(std::vector<std::wstring>* pictures, unsigned long seed, PictureSelection* following) {
  // Fisher and Yates by the 32-bit Mersenne Twister, whose numbers the language fixes
  // (a distribution's are the library's own): the same order from a seed everywhere.
  std::mt19937 generator(static_cast<std::uint32_t>(seed));
  // Timings and origins are swapped along only if both match the pictures in length; otherwise
  // their indexes would not belong together and could run past the end.
  const bool follow = following != nullptr && following->timings.size() == pictures->size() &&
                      following->origins.size() == pictures->size();
  // Works from the back: with 5 pictures, place 4 is swapped with one of places 0 to 4, then place
  // 3 with one of 0 to 3. A place once filled is not touched again.
  for (std::size_t index = pictures->size(); index > 1; --index) {
    const std::size_t other = static_cast<std::size_t>(generator() % index);
    std::swap((*pictures)[index - 1], (*pictures)[other]);
    if (follow) {
      std::swap(following->timings[index - 1], following->timings[other]);
      std::swap(following->origins[index - 1], following->origins[other]);
    }
  }
}

// Compares the full paths as text, without case, so neither needs to exist and links are not
// resolved. The folder itself counts as within. If either path cannot be made full, the answer is
// false.
bool IsWithinFolder(const std::wstring& path, const std::wstring& folder) {
  wchar_t fullPath[MAX_PATH * 4], fullFolder[MAX_PATH * 4];
  if (GetFullPathNameW(path.c_str(), MAX_PATH * 4, fullPath, nullptr) == 0 ||
      GetFullPathNameW(folder.c_str(), MAX_PATH * 4, fullFolder, nullptr) == 0)
    return false;
  std::wstring inside = Lowered(fullPath), outer = Lowered(fullFolder);
  // Both get the same separators and lose trailing ones, so "C:/Pics/" and "c:\pics" compare as
  // equal.
  for (std::wstring* text : {&inside, &outer}) {
    std::replace(text->begin(), text->end(), L'/', L'\\');
    while (text->size() > 1 && text->back() == L'\\') text->pop_back();
  }
  // The separator after the shared start is what keeps "c:\pics2\a.png" from counting as inside
  // "c:\pics".
  return inside == outer || (inside.size() > outer.size() && inside.compare(0, outer.size(), outer) == 0 &&
                             inside[outer.size()] == L'\\');
}

}  // namespace molvane::render
