/*
 * Reads a filter's settings by having it save itself into a small in-memory stream and decoding
 * the start of that record; it also tells the page whether the frame format can change now and how
 * to write a number. ReadSettings hands a HeaderStream to IPersistStream::Save, checks that enough
 * bytes arrived, then decodes them into a PageSettings. No state outlives a call, and the
 * interfaces obtained here are released before the functions return.
 */
#include "page_settings.h"

#include <strmif.h>
#include <vfwmsgs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "molvane.h"
#include "settings_record.h"

namespace molvane::page {
namespace {

// A stream that keeps the first bytes written to it and lets the rest (the images) go.
class HeaderStream : public IStream {
 public:
  std::uint8_t header[kRecordHeaderBytes] = {};
  std::size_t kept = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the reader's stack, for the one Save call.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override {
    // Once header is full, taken is 0 and later writes are dropped, so the copy cannot run past
    // the array.
    const std::size_t taken = count < kRecordHeaderBytes - kept ? count : kRecordHeaderBytes - kept;
    std::memcpy(header + kept, bytes, taken);
    kept += taken;
    // Dropped bytes are reported as written too: a short count could make the filter's Save give
    // up.
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

template <typename Interface>
HRESULT Query(IUnknown* object, REFIID iid, Interface** answered) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(answered));
}

}  // namespace

HRESULT ReadSettings(IUnknown* filter, PageSettings* settings) {
  IPersistStream* persist = nullptr;
  HRESULT result = Query(filter, IID_IPersistStream, &persist);
  if (FAILED(result)) return result;
  HeaderStream stream;
  // FALSE leaves the filter's own dirty flag as it was, since reading for display is not a save.
  result = persist->Save(&stream, FALSE);
  persist->Release();
  if (FAILED(result)) return result;
  // The record the filter saves, read by the codec the filter writes it with.
  std::uint8_t prefix[kRecordPrefixBytes];
  std::memcpy(prefix, stream.header, kRecordPrefixBytes);
  std::uint32_t version = 0;
  TransitionSettings saved = {};
  std::uint32_t fromBytes = 0, toBytes = 0;
  // The order of the tests matters: version gives the body's length only after the prefix has
  // passed. The copy above is defined even for a short record, because header starts zeroed.
  if (stream.kept < kRecordPrefixBytes || CheckRecordPrefix(prefix, &version) != RecordPrefix::Valid ||
      stream.kept < kRecordPrefixBytes + RecordBodyBytes(version) ||
      !DecodeRecordBody(version, stream.header + kRecordPrefixBytes, &saved, &fromBytes, &toBytes))
    return VFW_E_INVALID_FILE_FORMAT;
  // Filled apart and assigned whole, so a failure leaves the caller's settings untouched; Fill
  // relies on this to show defaults.
  PageSettings read;
  read.kind = saved.kind;
  read.duration = saved.duration;
  read.interval = saved.frameInterval;
  read.width = saved.width;
  read.height = saved.height;
  read.bitCount = static_cast<WORD>(saved.bitCount);
  read.smooth = saved.smoothBlend;
  read.easing = saved.easing;
  read.softness = saved.edgeSoftness;
  *settings = read;
  return S_OK;
}

bool FormatMayChange(IUnknown* filter) {
  IBaseFilter* base = nullptr;
  if (FAILED(Query(filter, IID_IBaseFilter, &base))) return false;
  FILTER_STATE state = State_Running;
  // The timeout of 0 asks for the state without waiting for a pending change to finish.
  bool allowed = SUCCEEDED(base->GetState(0, &state)) && state == State_Stopped;
  IEnumPins* pins = nullptr;
  if (allowed && SUCCEEDED(base->EnumPins(&pins))) {
    // The loop goes on after a connected pin is found, so pins are released in one place.
    for (IPin* pin = nullptr; pins->Next(1, &pin, nullptr) == S_OK;) {
      IPin* peer = nullptr;
      if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        peer->Release();
        allowed = false;
      }
      pin->Release();
    }
    pins->Release();
  }
  base->Release();
  return allowed;
}

std::wstring ShownNumber(double value) {
  wchar_t text[32];
  // 17 significant digits bring back a finite double exactly, so the search ends there at the
  // latest. For 2.5, one digit reads back unequal and two give "2.5".
  for (int digits = 1; digits <= 17; ++digits) {
    std::swprintf(text, 32, L"%.*g", digits, value);
    if (std::wcstod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace molvane::page
