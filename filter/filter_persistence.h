// IPersistStream on the filter: every setting and both images written to a stream
// as one versioned record (settings_record.h), and read back whole. A graph editor
// saves a graph through it and loads the graph back with the same pictures.
//
// Save and the getters read the stream's settings under its short locks and never
// wait for the worker; Load is a state change like SetFrameFormat, allowed only
// while the filter is stopped and its pin unconnected. Load checks the whole record
// (magic, version, every value by its setter's rule, the images' sizes against the
// format) before it changes anything.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstdint>

#include "critsec.h"

class TransitionFilter;

class FilterPersistence : public IPersistStream {
 public:
  explicit FilterPersistence(TransitionFilter* filter) : filter(filter) {}
  FilterPersistence(const FilterPersistence&) = delete;
  FilterPersistence& operator=(const FilterPersistence&) = delete;

  // IUnknown: the filter's controlling unknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  // S_OK when the record Save would write differs from the one last saved or
  // loaded (for a filter never saved nor loaded, from a new filter's), else S_FALSE.
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  // The exact size of the record Save would write now.
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

 private:
  HRESULT LoadAllowed();  // under the state lock
  void SetBaseline(std::uint64_t digest);

  TransitionFilter* const filter;  // owns this object
  CCritSec baselineLock;           // guards the two below; held for a moment only
  bool hasBaseline = false;
  std::uint64_t baseline = 0;  // the digest of the record last saved or loaded
};
