// COM basics of our DirectShow base classes: the non-delegating unknown that
// makes aggregation work, the forwarding IUnknown a derived interface uses, and
// the module's count of live objects that DllCanUnloadNow reads.
#pragma once

#include <unknwn.h>
#include <windows.h>

// The inner side of an aggregatable object: answers for the object itself,
// whatever its outer unknown is.
struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Counts every live object of the module (factories, filters, pins, position
// objects), with interlocked operations since objects live on any thread.
class CBaseObject {
 public:
  explicit CBaseObject(LPCTSTR name);
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  virtual ~CBaseObject();

  static LONG ObjectsActive();

 private:
  static volatile LONG m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  // outer: the controlling unknown when aggregated, else null (the object then
  // controls itself). The name is a label only.
  CUnknown(LPCTSTR name, LPUNKNOWN outer);
  ~CUnknown() override = default;

  // The controlling unknown: the outer object's, or our own non-delegating one.
  LPUNKNOWN GetOwner() const { return m_pUnknown; }
  // TRUE when an outer object controls this one.
  BOOL IsAggregated() const { return m_bAggregated; }

  // Answers IID_IUnknown with the non-delegating unknown; E_NOINTERFACE otherwise.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  // Deletes the object when the count reaches zero.
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

 protected:
  volatile LONG m_cRef;

 private:
  const LPUNKNOWN m_pUnknown;
  const BOOL m_bAggregated;
};

// Constructors report their first failure through the caller's HRESULT; a later
// success never hides it.
inline void ReportFailure(HRESULT* result, HRESULT failure) {
  if (result && SUCCEEDED(*result)) *result = failure;
}

// Releases a held interface and forgets it.
template <typename Interface>
void SafeRelease(Interface*& pointer) {
  if (pointer) {
    pointer->Release();
    pointer = nullptr;
  }
}

// Hands out an interface pointer with one reference taken through it.
HRESULT GetInterface(LPUNKNOWN unknown, void** object);

// The IUnknown of every interface an object exposes forwards to the controlling unknown.
#define DECLARE_IUNKNOWN                                                         \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { \
    return GetOwner()->QueryInterface(iid, object);                              \
  }                                                                              \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }     \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
