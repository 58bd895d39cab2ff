/*
 * Loads a show file into the filter and reports which one was last loaded. Load reads and parses
 * the file before taking any lock, then, with the filter stopped and its stream unconnected, hands
 * the parsed values to Apply, which sets the frame format, the pictures and the remaining settings
 * in that order. Only after Apply succeeds is the name stored in path, which GetCurFile copies out
 * under pathLock. Where new pictures fail after a format change, the former format and images are
 * put back.
 */
#include "filter_file_source.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "show_file.h"
#include "show_values.h"
#include "transition_filter.h"
#include "transition_pin.h"

using molvane::show::ShowFile;

// The show file's limits are the setters': the two must never drift apart.
static_assert(molvane::show::kSmallestSide == molvane::kSmallestFrameSide &&
                  molvane::show::kLargestSide == molvane::kLargestFrameSide,
              "frame sides");
static_assert(molvane::show::kSmallestIntervalUnits == TransitionStream::kMinimumFrameInterval &&
                  molvane::show::kLargestIntervalUnits == TransitionStream::kMaximumFrameInterval,
              "frame intervals");
// Apply passes the parsed easing number straight to SetEasing without a mapping, so the two sets
// of constants have to be equal.
static_assert(molvane::show::kEasingLinear == MOLVANE_EASING_LINEAR &&
                  molvane::show::kEasingIn == MOLVANE_EASING_IN &&
                  molvane::show::kEasingOut == MOLVANE_EASING_OUT &&
                  molvane::show::kEasingInOut == MOLVANE_EASING_IN_OUT &&
                  molvane::show::kLargestSoftnessThousandths == MOLVANE_MAXIMUM_EDGE_SOFTNESS,
              "easing curves and edge softness");

namespace {

// The first conversion call only measures and the second writes. The explicit length keeps a
// terminator out of the count, and a failed conversion gives an empty string. Empty text returns
// early because the API treats a length of 0 as an error.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), bytes,
                        nullptr, nullptr);
  }
  return converted;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int characters =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(characters > 0 ? characters : 0), L'\0');
  if (characters > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), characters);
  }
  return converted;
}

// Has to run directly after the failing call, before CloseHandle or another API call can change
// the thread's error code. A code of ERROR_SUCCESS becomes E_FAIL, since HRESULT_FROM_WIN32 would
// turn it into S_OK and the failure would pass for success.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The whole file's bytes.
HRESULT ReadWholeFile(const wchar_t* fileName, std::string* bytes) {
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  HRESULT result = S_OK;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size)) {
    result = LastError();
  } else if (size.QuadPart > kLargestShowFileBytes) {
    result = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  } else {
    bytes->resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips the read and succeeds with no bytes, as read is still 0.
    if (!bytes->empty() &&
        !ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr)) {
      result = LastError();
    } else {
      // Keeps only what was actually read, should that be less than the size asked for.
      bytes->resize(read);
    }
  }
  CloseHandle(file);
  return result;
}

// The settings and both images as they are, to put back if a later step fails.
struct SavedSettings {
  molvane::TransitionSettings settings = {};
  BYTE* from = nullptr;  // std::malloc'd copies, handed over by Restore
  BYTE* to = nullptr;
  bool complete = false;

  // Frees what Restore did not hand over; after Restore both pointers are null and this does
  // nothing.
  ~SavedSettings() {
    std::free(from);
    std::free(to);
  }

  // The callback given to VisitSettings, with the SavedSettings object as its context. If the
  // second copy fails, complete stays false and the destructor frees the first.
  static void Take(void* context, const molvane::TransitionSettings& settings, const BYTE* from,
                   const BYTE* to) {
    SavedSettings& saved = *static_cast<SavedSettings*>(context);
    const std::size_t frameBytes =
        molvane::MakeFrameFormat(settings.width, settings.height, settings.bitCount).frameBytes;
    saved.settings = settings;
    saved.complete = saved.Copy(from, frameBytes, &saved.from) && saved.Copy(to, frameBytes, &saved.to);
  }

  // A missing image counts as copied and leaves the target null, so false means only that the
  // allocation failed.
  bool Copy(const BYTE* image, std::size_t bytes, BYTE** copy) {
    if (!image) return true;
    *copy = static_cast<BYTE*>(std::malloc(bytes));
    if (*copy) std::memcpy(*copy, image, bytes);
    return *copy != nullptr;
  }

  void Restore(TransitionStream* stream) {
    stream->ReplaceSettings(settings, from, to);
    from = to = nullptr;
  }
};

}  // namespace

// The three IUnknown methods forward to the filter's owner: this object keeps no count of its own,
// and a reference taken here keeps the owner alive.
HRESULT STDMETHODCALLTYPE FilterFileSource::QueryInterface(REFIID iid, void** object) {
  return filter->GetOwner()->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE FilterFileSource::AddRef() { return filter->GetOwner()->AddRef(); }

ULONG STDMETHODCALLTYPE FilterFileSource::Release() { return filter->GetOwner()->Release(); }

HRESULT STDMETHODCALLTYPE FilterFileSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* /*type*/) {
  if (!fileName) return E_POINTER;
  if (filter->Stream()->OnWorkerThread()) return VFW_E_WRONG_STATE;

  std::string bytes;
  HRESULT result = ReadWholeFile(fileName, &bytes);
  if (FAILED(result)) return result;
  // Pictures are found beside the file, wherever the caller's current folder is.
  wchar_t fullPath[MAX_PATH * 4];
  // The return value is 0 on failure and the size needed when the buffer is too small, so only a
  // length below the buffer size means fullPath is filled. Otherwise the name is used as given.
  const DWORD length = GetFullPathNameW(fileName, static_cast<DWORD>(std::size(fullPath)), fullPath, nullptr);
  const std::string utf8Path = Utf8(length > 0 && length < std::size(fullPath) ? fullPath : fileName);

  ShowFile show;
  molvane::show::ShowFileError error;
  if (!molvane::show::ParseShowFile(bytes, molvane::show::FolderOf(utf8Path), &show, &error)) {
    // The caller gets only E_INVALIDARG; the position and reason go to the debugger, in the form
    // "Molvane: demo.txt(3): reason".
    const std::wstring line = L"Molvane: " + std::wstring(fileName) + L"(" + std::to_wstring(error.line) +
                              L"): " + Wide(error.message) + L"\n";
    OutputDebugStringW(line.c_str());
    return E_INVALIDARG;
  }

  // Held until Load returns, so the two state checks and Apply run under one hold of the lock.
  CAutoLock lock(filter->pStateLock());
  if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
  if (filter->Stream()->IsConnected()) return VFW_E_ALREADY_CONNECTED;
  result = Apply(show);
  if (FAILED(result)) return result;
  CAutoLock pathGuard(&pathLock);
  path = fileName;
  return S_OK;
}

// A value absent from the file keeps its current setting: a file giving only a width of 640 to a
// 320 x 240 filter asks for 640 x 240 at the old bit count.
HRESULT FilterFileSource::Apply(const ShowFile& show) {
  TransitionStream* const stream = filter->Stream();
  const molvane::FrameFormat old = stream->Format();
  const LONG width = show.width.value_or(old.width), height = show.height.value_or(old.height);
  const WORD bitCount = static_cast<WORD>(show.bitCount.value_or(old.bitCount));
  const bool newFormat = width != old.width || height != old.height || bitCount != old.bitCount;

  // Every interface the file needs, before anything changes.
  IUnknown* const owner = filter->GetOwner();
  ITransitionPictures* pictures = nullptr;
  ITransitionStyle* style = nullptr;
  HRESULT result = S_OK;
  if (show.HasPictures())
    result = owner->QueryInterface(IID_ITransitionPictures, reinterpret_cast<void**>(&pictures));
  if (SUCCEEDED(result) && (show.easing || show.softnessThousandths)) {
    result = owner->QueryInterface(IID_ITransitionStyle, reinterpret_cast<void**>(&style));
  }
  // The references count on the filter itself, which the caller holds.
  if (pictures) pictures->Release();
  if (style) style->Release();
  if (FAILED(result)) return result;

  // Should the pictures fail after a new format, the old format comes back: pictures
  // loaded by path are fitted to it again, as any format change fits them; other images,
  // which a new format drops, are kept here to put back.
  bool loadedByPath = false;
  if (newFormat && pictures) {
    // One path is enough to count as loaded by path. If the query fails, loadedByPath stays false
    // and the images are copied instead.
    LPWSTR loadedFrom = nullptr, loadedTo = nullptr;
    if (SUCCEEDED(pictures->GetPicturePaths(&loadedFrom, &loadedTo))) loadedByPath = loadedFrom || loadedTo;
    CoTaskMemFree(loadedFrom);
    CoTaskMemFree(loadedTo);
  }
  SavedSettings saved;
  if (newFormat && pictures && !loadedByPath) {
    stream->VisitSettings(SavedSettings::Take, &saved);
    // Nothing has been changed yet, so running out of memory here needs no undoing.
    if (!saved.complete) return E_OUTOFMEMORY;
  }
  if (newFormat) {
    result = filter->SetFrameFormat(width, height, bitCount);
    if (FAILED(result)) return result;
  }
  if (pictures) {
    const std::wstring from = Wide(show.fromPath.value_or("")), to = Wide(show.toPath.value_or(""));
    const LONG fit = static_cast<LONG>(show.fit.value_or(molvane::show::Fit::Letterbox));
    // A null path tells the call that the file names no picture for that side, which an empty
    // string would not.
    result = pictures->LoadPictures(show.fromPath ? from.c_str() : nullptr,
                                    show.toPath ? to.c_str() : nullptr, fit);
    if (FAILED(result)) {
      if (newFormat && loadedByPath)
        filter->SetFrameFormat(old.width, old.height, static_cast<WORD>(old.bitCount));
      // The saved settings include the old width, height and bit count, so this one call brings
      // back format and images together.
      if (newFormat && !loadedByPath) saved.Restore(stream);
      return result;
    }
  }
  // The values below passed the file's checks, which are their setters' own: none of
  // these refuses, and a refusal would still be told.
  if (show.kind) result = filter->SetTransitionType(*show.kind);
  if (SUCCEEDED(result) && show.durationSeconds) result = filter->SetDuration(*show.durationSeconds);
  if (SUCCEEDED(result) && show.intervalUnits) result = filter->SetFrameIntervalTime(*show.intervalUnits);
  if (SUCCEEDED(result) && show.smooth) result = filter->SetSmoothBlend(*show.smooth ? TRUE : FALSE);
  // style is set here because it was queried whenever the file has an easing or a softness.
  if (SUCCEEDED(result) && show.easing) result = style->SetEasing(*show.easing);
  if (SUCCEEDED(result) && show.softnessThousandths)
    result = style->SetEdgeSoftness(*show.softnessThousandths);
  return result;
}

HRESULT STDMETHODCALLTYPE FilterFileSource::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
  if (!fileName) return E_POINTER;
  *fileName = nullptr;
  std::wstring loaded;
  {
    // The lock covers only the copy of the name and is released before the pin is asked for its
    // media type.
    CAutoLock pathGuard(&pathLock);
    loaded = path;
  }
  if (loaded.empty()) return E_FAIL;
  // Counts the terminator: a five-letter name takes 6 x 2 = 12 bytes.
  const std::size_t bytes = (loaded.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, loaded.c_str(), bytes);
  if (type) {
    CMediaType offered;
    HRESULT result = static_cast<TransitionPin*>(filter->Stream())->GetMediaType(0, &offered);
    // Copies the format block too, so the caller's type stays valid after offered is destroyed.
    if (SUCCEEDED(result)) result = CopyMediaType(type, &offered);
    if (FAILED(result)) {
      CoTaskMemFree(copy);
      return result;
    }
  }
  *fileName = copy;
  return S_OK;
}
