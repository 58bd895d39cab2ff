// Small COM pieces shared by the tool's own filters: media type copies and the pin and
// media type enumerators.
#pragma once

#include <dshow.h>
#include <windows.h>

namespace molvane::render {

// Holds a critical section for one scope.
class Locked {
 public:
  explicit Locked(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~Locked() { LeaveCriticalSection(lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// Deep copy (format block on the COM task allocator); on failure *target holds no block.
HRESULT CopyTypeContents(const AM_MEDIA_TYPE& source, AM_MEDIA_TYPE* target);
void FreeTypeContents(AM_MEDIA_TYPE* type);

// The three pin identity queries, for a pin whose id and name are the same text.
HRESULT DescribePin(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, PIN_INFO* info);
HRESULT PinDirection(PIN_DIRECTION direction, PIN_DIRECTION* out);
HRESULT PinId(const wchar_t* name, LPWSTR* id);  // a copy on the COM task allocator

// Enumerates one pin, starting at position 0 or 1 (past the end).
class SinglePinEnumerator final : public IEnumPins {
 public:
  SinglePinEnumerator(IPin* pin, ULONG position);
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumPins** clone) override;

 private:
  ~SinglePinEnumerator();
  LONG references_ = 1;
  IPin* pin_;
  ULONG position_;
};

// Enumerates one media type, or none when given null (the pin states no preference).
class MediaTypeEnumerator final : public IEnumMediaTypes {
 public:
  explicit MediaTypeEnumerator(const AM_MEDIA_TYPE* type, ULONG position = 0);
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** clone) override;

 private:
  ~MediaTypeEnumerator() = default;
  LONG references_ = 1;
  const AM_MEDIA_TYPE* type_;  // owned by the pin, which outlives its enumerators
  ULONG position_;
};

}  // namespace molvane::render
