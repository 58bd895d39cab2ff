/*
 * Builds the filter, takes it down and answers its interface queries. The constructor fills the
 * stream table, makes the position object over the stream and ties the two together; the
 * destructor unties them before the base class runs. Queries go to the filter's own interfaces and
 * members, to the position object or to the marshaler, and the rest to CSource. A filter whose
 * construction failed is still destroyed, so the table, the stream and the position object may
 * each be null.
 */
#include "transition_filter.h"

#include <new>

#include "allocation_failure.h"
#include "still_media_position.h"
#include "transition_pin.h"

using molvane::AllocationShouldFail;
using molvane::AllocationSite;

namespace {

const wchar_t kPinName[] = L"A Transition Stream!";
const TCHAR kPositionObjectName[] = TEXT("Still Media Pos");

// Null stands for a forced failure and a real shortage alike, so callers need one check. A
// constructor's own failure does not show here: it comes back through the result pointer passed to
// it.
template <typename Object, typename... Arguments>
Object* NewAt(AllocationSite site, Arguments&&... arguments) {
  if (AllocationShouldFail(site)) return nullptr;
  return new (std::nothrow) Object(std::forward<Arguments>(arguments)...);
}

}  // namespace

TransitionFilter::TransitionFilter(LPUNKNOWN outer, HRESULT* result)
    : CSource(nullptr, outer, CLSID_Molvane), positionObject(nullptr) {
  CAutoLock lock(&m_cStateLock);

  m_paStreams =
      AllocationShouldFail(molvane::kStreamTableSite) ? nullptr : new (std::nothrow) CSourceStream* [1] {};
  if (!m_paStreams) {
    *result = E_OUTOFMEMORY;
    return;
  }

  // The stream's base registers it through AddPin, which replaces the table: the
  // stream goes into the table as it is now, not the one allocated above.
  TransitionPin* stream = NewAt<TransitionPin>(molvane::kStreamSite, result, this, kPinName);
  // If registration failed, the table is still the one-entry block allocated above: this write
  // stays in bounds and leaves the stream where the destructor looks for it.
  m_paStreams[0] = stream;
  if (!stream) {
    *result = E_OUTOFMEMORY;
    return;
  }

  positionObject = NewAt<StillMediaPosition>(molvane::kPositionObjectSite, stream, kPositionObjectName,
                                             GetOwner(), result, &m_cStateLock);
  if (!positionObject) *result = E_OUTOFMEMORY;
  stream->AttachPositionObject(positionObject);
}

TransitionFilter::~TransitionFilter() {
  // The position object mirrors the stream, so it goes first; the base then
  // deletes the registered streams.
  if (TransitionStream* stream = Stream()) static_cast<TransitionPin*>(stream)->AttachPositionObject(nullptr);
  delete positionObject;
  if (marshaler) marshaler->Release();
  // A stream whose registration failed is in no table the base knows of, nor is
  // the table allocated for it: both would leak.
  if (m_iPins == 0 && m_paStreams) {
    delete m_paStreams[0];
    delete[] m_paStreams;
    m_paStreams = nullptr;
  }
}

TransitionStream* TransitionFilter::Stream() const {
  return m_paStreams ? static_cast<TransitionStream*>(m_paStreams[0]) : nullptr;
}

HRESULT STDMETHODCALLTYPE TransitionFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_ITransitionControl) return GetInterface(static_cast<ITransitionControl*>(this), object);
  if (iid == IID_ITransitionFormat) return GetInterface(static_cast<ITransitionFormat*>(this), object);
  if (iid == IID_ITransitionStyle) return GetInterface(static_cast<ITransitionStyle*>(this), object);
  if (iid == IID_ITransitionPictures) return GetInterface(static_cast<ITransitionPictures*>(this), object);
  if (iid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(&persistence), object);
  if (iid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(&fileSource), object);
  if (iid == IID_ISpecifyPropertyPages)
    return GetInterface(static_cast<ISpecifyPropertyPages*>(&propertyPages), object);
  if (iid == IID_IAMFilterMiscFlags)
    return GetInterface(static_cast<IAMFilterMiscFlags*>(&miscFlags), object);
  if (iid == IID_IMediaPosition) {
    if (!positionObject) return E_NOINTERFACE;
    // The position object was given this filter's owner as its outer unknown. Its ordinary
    // QueryInterface would go to that owner and so back here without end; the non-delegating one
    // answers for the object itself.
    return positionObject->NonDelegatingQueryInterface(iid, object);
  }
  if (iid == IID_IMarshal && !IsAggregated()) {
    IUnknown* inner = Marshaler();
    if (!inner) return E_NOINTERFACE;
    return inner->QueryInterface(iid, object);
  }
  return CSource::NonDelegatingQueryInterface(iid, object);
}

// The pointer is lent: no reference is added for the caller, and the filter's own is released in
// the destructor. A failure is not remembered, so the next query tries again.
IUnknown* TransitionFilter::Marshaler() {
  if (IUnknown* made = marshaler) return made;
  IUnknown* created = nullptr;
  if (FAILED(CoCreateFreeThreadedMarshaler(GetOwner(), &created)) || !created) return nullptr;
  // Two first queries at once: one marshaler stays, the other goes.
  void* const kept =
      InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&marshaler), created, nullptr);
  // Non-null means another thread stored its marshaler first. The exchange left that one in place,
  // and the one made here has been handed to nobody.
  if (kept) {
    created->Release();
    return static_cast<IUnknown*>(kept);
  }
  return created;
}

// A non-null filter can still carry a failure that its constructor wrote to result, so the caller
// has to look at both.
CUnknown* WINAPI CreateTransitionFilter(LPUNKNOWN outer, HRESULT* result) {
  CUnknown* filter = NewAt<TransitionFilter>(molvane::kFilterObjectSite, outer, result);
  if (!filter) *result = E_OUTOFMEMORY;
  return filter;
}
