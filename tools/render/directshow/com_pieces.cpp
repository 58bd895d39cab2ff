/*
 * Implements the reference counting, memory and enumeration rules that COM expects of a filter's
 * pins. What a caller receives is its own: strings and media types come from the COM task
 * allocator, and interface pointers carry an added reference. Both enumerators hold at most one
 * item, so their whole state is a position of 0 (item still to come) or 1 (past the end), and a
 * clone starts at the position of its original.
 */
#include "com_pieces.h"

#include <new>

namespace molvane::render {

// Releases what the type points to but not the structure itself, which may be on the stack or
// inside another object. The cleared fields make a second call harmless.
void FreeTypeContents(AM_MEDIA_TYPE* type) {
  CoTaskMemFree(type->pbFormat);
  type->pbFormat = nullptr;
  type->cbFormat = 0;
  if (type->pUnk != nullptr) type->pUnk->Release();
  type->pUnk = nullptr;
}

HRESULT CopyTypeContents(const AM_MEDIA_TYPE& source, AM_MEDIA_TYPE* target) {
  *target = source;
  // The structure copy above left the target sharing the source's format block; it is detached
  // before anything can fail, or both sides would free the same memory.
  target->pbFormat = nullptr;
  target->cbFormat = 0;
  if (source.cbFormat != 0 && source.pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (target->pbFormat == nullptr) {
      // No reference has been added yet, so the copied pointer must go too, or freeing the target
      // would release one that belongs to the source.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    CopyMemory(target->pbFormat, source.pbFormat, source.cbFormat);
    target->cbFormat = source.cbFormat;
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

HRESULT DescribePin(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = filter;
  // The caller of QueryPinInfo must release pFilter, so the reference is added on its behalf.
  filter->AddRef();
  info->dir = direction;
  lstrcpynW(info->achName, name, MAX_PIN_NAME);
  return S_OK;
}

HRESULT PinDirection(PIN_DIRECTION direction, PIN_DIRECTION* out) {
  if (out == nullptr) return E_POINTER;
  *out = direction;
  return S_OK;
}

HRESULT PinId(const wchar_t* name, LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  // The extra character is the terminator, which CopyMemory then copies along with the text.
  const size_t bytes = (lstrlenW(name) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*id == nullptr) return E_OUTOFMEMORY;
  CopyMemory(*id, name, bytes);
  return S_OK;
}

// The reference keeps the pin alive as long as the enumerator, even when the caller has dropped
// its own.
SinglePinEnumerator::SinglePinEnumerator(IPin* pin, ULONG position) : pin_(pin), position_(position) {
  pin_->AddRef();
}

SinglePinEnumerator::~SinglePinEnumerator() { pin_->Release(); }

STDMETHODIMP SinglePinEnumerator::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumPins) {
    *object = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SinglePinEnumerator::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) SinglePinEnumerator::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP SinglePinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (pins == nullptr) return E_POINTER;
  // A null count pointer is allowed only when asking for one item, where S_OK or S_FALSE already
  // tells whether it came.
  if (count > 1 && fetched == nullptr) return E_INVALIDARG;
  ULONG given = 0;
  if (count > 0 && position_ == 0) {
    pins[0] = pin_;
    pin_->AddRef();
    position_ = 1;
    given = 1;
  }
  if (fetched != nullptr) *fetched = given;
  // Asking for two at position 0 gives one pin and S_FALSE; asking for none gives S_OK.
  return given == count ? S_OK : S_FALSE;
}

STDMETHODIMP SinglePinEnumerator::Skip(ULONG count) {
  // At position 0 one item is left: Skip(1) moves to the end with S_OK, Skip(2) also stops there
  // but returns S_FALSE.
  const ULONG left = 1 - position_;
  position_ = count >= left ? 1 : position_ + count;
  return count <= left ? S_OK : S_FALSE;
}

STDMETHODIMP SinglePinEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

STDMETHODIMP SinglePinEnumerator::Clone(IEnumPins** clone) {
  if (clone == nullptr) return E_POINTER;
  *clone = new (std::nothrow) SinglePinEnumerator(pin_, position_);
  return *clone == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Without a type the position starts past the end, which is what keeps Next from dereferencing the
// null pointer.
MediaTypeEnumerator::MediaTypeEnumerator(const AM_MEDIA_TYPE* type, ULONG position)
    : type_(type), position_(type == nullptr ? 1 : position) {}

STDMETHODIMP MediaTypeEnumerator::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
    *object = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MediaTypeEnumerator::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) MediaTypeEnumerator::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (types == nullptr) return E_POINTER;
  if (count > 1 && fetched == nullptr) return E_INVALIDARG;
  ULONG given = 0;
  if (count > 0 && position_ == 0) {
    AM_MEDIA_TYPE* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    // A failed copy holds neither a block nor a reference, so freeing the bare structure is
    // enough.
    if (FAILED(CopyTypeContents(*type_, copy))) {
      CoTaskMemFree(copy);
      return E_OUTOFMEMORY;
    }
    types[0] = copy;
    position_ = 1;
    given = 1;
  }
  if (fetched != nullptr) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Skip(ULONG count) {
  const ULONG left = 1 - position_;
  position_ = count >= left ? 1 : position_ + count;
  return count <= left ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Reset() {
  // Rewinding must not make an absent type reachable, so an empty enumerator stays at its end.
  position_ = type_ == nullptr ? 1 : 0;
  return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Clone(IEnumMediaTypes** clone) {
  if (clone == nullptr) return E_POINTER;
  *clone = new (std::nothrow) MediaTypeEnumerator(type_, position_);
  return *clone == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace molvane::render
