// The in-process server support of our DirectShow base classes: the factory
// template a module lists its classes in, the class factory handed out for one
// template, and the module entry points that work from the module's table.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <unknwn.h>

#include "unknown.h"

struct _AMOVIESETUP_FILTER;  // registration.h

// Creates one object of a class; reports a failed construction through *result.
typedef CUnknown*(WINAPI* LPFNNewCOMObject)(LPUNKNOWN outer, HRESULT* result);
// Called with TRUE when the module loads and FALSE when it unloads.
typedef void(WINAPI* LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

// One class the module serves. Plain data, so a module can list its classes as a
// constant aggregate table.
class CFactoryTemplate {
 public:
  const WCHAR* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;                               // may be null
  const struct _AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // may be null: nothing for the mapper

  BOOL IsClassID(REFCLSID clsid) const { return IsEqualCLSID(*m_ClsID, clsid); }
  CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result) const { return m_lpfnNew(outer, result); }
};

// Defined by the module: the classes it serves.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The module's instance handle, recorded by DllEntryPoint at load.
extern HINSTANCE g_hInst;

// The class factory of one template. Counts as a live object of the module
// for as long as it exists.
class CClassFactory : public IClassFactory, public CBaseObject {
 public:
  explicit CClassFactory(const CFactoryTemplate* factoryTemplate);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Deletes the factory on the last release.
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(LPUNKNOWN outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  // True while some client holds the server through LockServer(TRUE).
  static BOOL IsLocked();

 private:
  volatile LONG m_cRef;
  const CFactoryTemplate* const m_pTemplate;
  static volatile LONG m_cLocked;
};

// The DLL entry point's work: DllMain forwards to it once the C runtime is up.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID reserved);
