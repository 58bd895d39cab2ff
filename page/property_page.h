// The filter's property page: a page object of its own class, served by the module,
// that a graph editor creates from the filter's ISpecifyPropertyPages and shows in its
// frame. The page reads the filter's settings when its objects are set, marks itself
// dirty on a change, and Apply sets what changed through the filter's interfaces, with
// their refusals: a refused value shows one line saying why and changes nothing.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <string>

#include "page_settings.h"
#include "unknown.h"

class TransitionPropertyPage : public CUnknown, public IPropertyPage {
 public:
  explicit TransitionPropertyPage(LPUNKNOWN outer);
  ~TransitionPropertyPage() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  // The first object that answers ITransitionControl; none releases it.
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  // S_OK; the page's reason in its status line and the refusal's HRESULT otherwise
  // (E_INVALIDARG for a field that is no value), nothing changed.
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpFolder) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Fill();                      // the controls from the settings read
  void Changed();                   // a control changed: dirty, and the site told
  void ChoosePicture(bool isFrom);  // the platform's file dialog
  HRESULT ApplyControls(std::wstring* why);
  void Status(const std::wstring& text);

  IPropertyPageSite* site = nullptr;
  IUnknown* filter = nullptr;  // the object set, holding a reference
  HWND window = nullptr;
  bool filling = false;
  bool dirty = false;
  molvane::page::PageSettings shown;  // the settings as the controls were filled
  std::wstring shownDuration, shownFps, shownSoftness;
  std::wstring fromPath, toPath;  // chosen since the last Apply; empty: none
};

// The factory template's creation function.
CUnknown* WINAPI CreateTransitionPropertyPage(LPUNKNOWN outer, HRESULT* result);
