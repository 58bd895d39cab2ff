// IAMFilterMiscFlags on the filter: it is a source. Renderers answer
// AM_FILTER_MISC_FLAGS_IS_RENDERER, and the graph counts their completions; a source
// answers AM_FILTER_MISC_FLAGS_IS_SOURCE. The filter has no IAMPushSource: it is not
// a live source (it seeks, and runs faster than real time without a clock), and a
// source that answers both is taken for a live one.
#pragma once

#include <strmif.h>
#include <windows.h>

class FilterMiscFlags : public IAMFilterMiscFlags {
 public:
  // owner: the filter's controlling unknown, on which every reference counts.
  explicit FilterMiscFlags(IUnknown* owner) : owner(owner) {}
  FilterMiscFlags(const FilterMiscFlags&) = delete;
  FilterMiscFlags& operator=(const FilterMiscFlags&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return owner->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }

  ULONG STDMETHODCALLTYPE GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

 private:
  IUnknown* const owner;
};
