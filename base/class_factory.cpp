/*
 * Serves COM activation from the module's g_Templates table. DllGetClassObject finds the entry for
 * a class and wraps it in a CClassFactory, whose CreateInstance calls that entry's creation
 * function. The factory keeps a pointer into the table, not a copy. DllCanUnloadNow weighs the
 * server locks and the live objects, factories among them, while DllEntryPoint passes load and
 * unload on to the entries' init routines.
 */
#include "class_factory.h"

#include <new>

#include "allocation_failure.h"

HINSTANCE g_hInst = nullptr;
volatile LONG CClassFactory::m_cLocked = 0;

// Starts without a reference; the creator takes the first one, as DllGetClassObject does.
CClassFactory::CClassFactory(const CFactoryTemplate* factoryTemplate)
    : CBaseObject(TEXT("Class factory")), m_cRef(0), m_pTemplate(factoryTemplate) {}

HRESULT STDMETHODCALLTYPE CClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CClassFactory::AddRef() { return InterlockedIncrement(&m_cRef); }

ULONG STDMETHODCALLTYPE CClassFactory::Release() {
  const LONG count = InterlockedDecrement(&m_cRef);
  if (count == 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(LPUNKNOWN outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregated object must hand its outer object the non-delegating unknown,
  // which only IID_IUnknown yields.
  if (outer && iid != IID_IUnknown) return E_NOINTERFACE;

  HRESULT result = S_OK;
  CUnknown* created = m_pTemplate->CreateInstance(outer, &result);
  // A null object with result still S_OK is reported as E_OUTOFMEMORY, so a missing object never
  // looks like success.
  if (!created) return FAILED(result) ? result : E_OUTOFMEMORY;
  if (FAILED(result)) {
    // Deleted directly, since no reference has been taken here yet.
    delete created;
    return result;
  }
  // The query takes its own reference; releasing ours destroys an object the
  // query could not answer.
  created->NonDelegatingAddRef();
  result = created->NonDelegatingQueryInterface(iid, object);
  created->NonDelegatingRelease();
  return result;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
  if (lock) {
    // The count is static, shared by all factories, so a lock still holds after the factory that
    // took it is gone.
    InterlockedIncrement(&m_cLocked);
  } else {
    InterlockedDecrement(&m_cLocked);
  }
  return S_OK;
}

// Exchanging 0 for 0 reads the count atomically and leaves it unchanged.
BOOL CClassFactory::IsLocked() { return InterlockedCompareExchange(&m_cLocked, 0, 0) > 0; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Checked before the search, so an unsupported interface gives E_NOINTERFACE even for a class
  // that is not in the table.
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;

  for (int index = 0; index < g_cTemplates; ++index) {
    const CFactoryTemplate* factoryTemplate = &g_Templates[index];
    if (!factoryTemplate->IsClassID(clsid)) continue;

    CClassFactory* factory = molvane::AllocationShouldFail(molvane::kClassFactorySite)
                                 ? nullptr
                                 : new (std::nothrow) CClassFactory(factoryTemplate);
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
  return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() > 0) ? S_FALSE : S_OK;
}

namespace {

// Goes through the table in the same order for load and unload, skipping entries without a
// routine.
void CallInitRoutines(BOOL loading) {
  for (int index = 0; index < g_cTemplates; ++index) {
    const CFactoryTemplate& factoryTemplate = g_Templates[index];
    if (factoryTemplate.m_lpfnInit) factoryTemplate.m_lpfnInit(loading, factoryTemplate.m_ClsID);
  }
}

}  // namespace

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      // Set before the init routines run, so they can already use it. They run under the loader
      // lock and must not wait for another thread to start or end.
      g_hInst = instance;
      CallInitRoutines(TRUE);
      break;
    case DLL_PROCESS_DETACH:
      CallInitRoutines(FALSE);
      break;
    default:
      break;
  }
  return TRUE;
}
