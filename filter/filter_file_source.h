// IFileSourceFilter on the filter: a .molvane show file (show_file.h) read, checked
// whole, and set through the filter's own interfaces, so that a player's
// IGraphBuilder::RenderFile builds a graph around the filter. GetCurFile answers the
// file last loaded and the type the output pin offers.
//
// Load is a state change like IPersistStream::Load: allowed only while the filter is
// stopped and its pin unconnected, never from the streaming thread. A refused file
// (unreadable, a bad line, a picture that does not decode) changes nothing.
#pragma once

#include <strmif.h>
#include <windows.h>

#include <string>

#include "critsec.h"

class TransitionFilter;

namespace molvane::show {
struct ShowFile;
}

class FilterFileSource : public IFileSourceFilter {
 public:
  explicit FilterFileSource(TransitionFilter* filter) : filter(filter) {}
  FilterFileSource(const FilterFileSource&) = delete;
  FilterFileSource& operator=(const FilterFileSource&) = delete;

  // IUnknown: the filter's controlling unknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // S_OK; E_POINTER; the file's Win32 error as an HRESULT when it cannot be read;
  // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) past kLargestShowFileBytes; E_INVALIDARG
  // for a bad line, named with its number in the debug output; VFW_E_WRONG_STATE,
  // VFW_E_NOT_STOPPED, VFW_E_ALREADY_CONNECTED; a picture's or a setter's refusal.
  // The media type is not needed and not read.
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
  // The path last loaded (CoTaskMemAlloc'd) and, when type is not null, the output
  // type in force (its format block for the caller to free). E_FAIL before any Load.
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

 private:
  HRESULT Apply(const molvane::show::ShowFile& show);  // under the state lock

  TransitionFilter* const filter;  // owns this object
  CCritSec pathLock;               // guards the path; held for a moment only
  std::wstring path;               // empty until a Load succeeds
};

// The largest show file read: a show is a dozen short lines.
constexpr DWORD kLargestShowFileBytes = 64 * 1024;
