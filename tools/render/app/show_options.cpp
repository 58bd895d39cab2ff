/*
 * Fills render options from a show file, with the command line winning wherever both give a
 * setting. MergeShowFile gets the bytes from ReadShowFile, has show::ParseShowFile turn them into
 * optional settings, with the file's own folder passed along, then copies each setting that is
 * present and whose option was not given. Every check that can fail comes before the first write
 * to the options, so a refused file leaves them as they were.
 */
#include "show_options.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "show_file.h"
#include "text.h"

namespace molvane::render {
namespace {

constexpr DWORD kLargestShowFileBytes = 64 * 1024;  // a show is a dozen short lines

// The size is checked before the buffer grows, so an oversized file costs no memory. Each error
// code is taken before CloseHandle, which could replace the thread's last error.
HRESULT ReadShowFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT result = S_OK;
  LARGE_INTEGER size = {};
  DWORD read = 0;
  if (!GetFileSizeEx(file, &size)) {
    result = HRESULT_FROM_WIN32(GetLastError());
  } else if (size.QuadPart > kLargestShowFileBytes) {
    result = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  } else {
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    // An empty file skips the read and succeeds with no bytes.
    if (!bytes->empty() &&
        !ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr)) {
      result = HRESULT_FROM_WIN32(GetLastError());
    }
    // Keeps only what was really read, in case the file shrank after its size was taken.
    bytes->resize(read);
  }
  CloseHandle(file);
  return result;
}

}  // namespace

bool IsShowFilePath(const std::wstring& argument) {
  const std::wstring suffix = L".molvane";
  // Something must stand before the suffix, so ".molvane" alone is no show file. The test also
  // keeps the iterator below, eight characters back from the end, inside the string.
  if (argument.size() <= suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), argument.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](wchar_t a, wchar_t b) { return a == std::towlower(b); });
}

bool MergeShowFile(const std::wstring& path, const std::vector<std::string>& given, RenderOptions* options,
                   std::string* error) {
  std::string bytes;
  const HRESULT read = ReadShowFile(path, &bytes);
  if (FAILED(read)) {
    *error = "cannot read the show file '" + Utf8(path) + "': " + DescribeResult(read);
    return false;
  }
  const std::string utf8Path = Utf8(path);
  show::ShowFile file;
  show::ShowFileError fault;
  if (!show::ParseShowFile(bytes, show::FolderOf(utf8Path), &file, &fault)) {
    *error = "the show file '" + utf8Path + "', line " + std::to_string(fault.line) + ", " + fault.message;
    return false;
  }
  const auto open = [&](const char* option) {
    return std::find(given.begin(), given.end(), option) == given.end();
  };
  // Pictures on the command line replace the file's pair as a whole, so a file with only one
  // picture is refused only when its pictures would be used.
  if (file.HasPictures() && options->sources.empty()) {
    if (!file.fromPath || !file.toPath) {
      *error = "the show file '" + utf8Path + "' names one picture: give both from and to, or neither";
      return false;
    }
    options->sources.push_back({Wide(*file.fromPath), false});
    options->sources.push_back({Wide(*file.toPath), false});
  }
  if (file.kind && open("--kind")) options->kinds = {*file.kind};
  if (file.durationSeconds && open("--duration")) options->durationSeconds = *file.durationSeconds;
  // The time between frames is one setting, given on the command line by either option.
  if (open("--fps") && open("--interval")) {
    // With --interval given, the file's rate must stay out too: a rate above 0 takes the
    // interval's place in Spacing().
    if (file.framesPerSecond) options->framesPerSecond = *file.framesPerSecond;
    if (file.intervalSeconds) options->intervalSeconds = *file.intervalSeconds;
  }
  if (file.width && open("--size")) {
    options->width = *file.width;
    options->height = *file.height;
  }
  if (file.bitCount && open("--format")) options->bitCount = static_cast<WORD>(*file.bitCount);
  if (file.fit && open("--fit")) {
    constexpr FitMode kFits[] = {FitMode::Letterbox, FitMode::Crop, FitMode::Stretch};
    // The parser's fit value is the index here, so the table must keep that enum's order: 0
    // letterbox, 1 crop, 2 stretch.
    options->fit = kFits[static_cast<int>(*file.fit)];
  }
  // The two settings have opposite senses: smooth = true in the file means percentSteps = false.
  if (file.smooth && open("--percent-steps")) options->percentSteps = !*file.smooth;
  if (file.easing && open("--easing")) {
    options->style.given = true;
    options->style.easing = static_cast<LONG>(*file.easing);
  }
  if (file.softnessThousandths && open("--softness")) {
    options->style.given = true;
    options->style.softness = static_cast<LONG>(*file.softnessThousandths);
  }
  return true;
}

}  // namespace molvane::render
