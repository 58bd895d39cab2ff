// ISpecifyPropertyPages on the filter: the one property page, which the module serves
// (page/), for a graph editor's "Properties" or an application's "Configure" button.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include "molvane.h"

class FilterPropertyPages : public ISpecifyPropertyPages {
 public:
  // owner: the filter's controlling unknown, on which every reference counts.
  explicit FilterPropertyPages(IUnknown* owner) : owner(owner) {}
  FilterPropertyPages(const FilterPropertyPages&) = delete;
  FilterPropertyPages& operator=(const FilterPropertyPages&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return owner->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }

  // One class id in a CoTaskMemAlloc'd array the caller frees.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    pages->cElems = 1;
    pages->pElems[0] = CLSID_MolvanePropertyPage;
    return S_OK;
  }

 private:
  IUnknown* const owner;
};
