#include "page_settings.h"

#include <strmif.h>
#include <vfwmsgs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "molvane.h"

namespace molvane::page {
namespace {

// The record's fields the page reads, at their offsets (little-endian).
constexpr std::size_t kMagicBytes = 4;
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kKindOffset = 8;
constexpr std::size_t kDurationOffset = 12;
constexpr std::size_t kIntervalOffset = 20;
constexpr std::size_t kSmoothOffset = 40;
constexpr std::size_t kEasingOffset = 44;  // from version 2 on
constexpr std::size_t kSoftnessOffset = 48;
constexpr std::size_t kHeaderBytes = 52;
constexpr std::uint8_t kMagic[kMagicBytes] = {'M', 'V', 'T', 'R'};

std::uint64_t Little(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t index = count; index-- > 0;) value = (value << 8) | bytes[index];
  return value;
}

// A stream that keeps the first bytes written to it and lets the rest (the images) go.
class HeaderStream : public IStream {
 public:
  std::uint8_t header[kHeaderBytes] = {};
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
    const std::size_t taken = count < kHeaderBytes - kept ? count : kHeaderBytes - kept;
    std::memcpy(header + kept, bytes, taken);
    kept += taken;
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
  result = persist->Save(&stream, FALSE);
  persist->Release();
  if (FAILED(result)) return result;
  if (stream.kept < kSoftnessOffset || std::memcmp(stream.header, kMagic, kMagicBytes) != 0)
    return VFW_E_INVALID_FILE_FORMAT;
  const std::uint8_t* header = stream.header;
  const std::uint64_t version = Little(header + kVersionOffset, 4);
  PageSettings read;
  read.kind = static_cast<LONG>(static_cast<std::int32_t>(Little(header + kKindOffset, 4)));
  read.duration = static_cast<LONGLONG>(Little(header + kDurationOffset, 8));
  read.interval = static_cast<LONGLONG>(Little(header + kIntervalOffset, 8));
  read.smooth = Little(header + kSmoothOffset, 4) != 0;

  ITransitionFormat* format = nullptr;
  result = Query(filter, IID_ITransitionFormat, &format);
  if (FAILED(result)) return result;
  LONG stride = 0, frameBytes = 0;
  result = format->GetFrameFormat(&read.width, &read.height, &read.bitCount, &stride, &frameBytes);
  format->Release();
  if (FAILED(result)) return result;

  ITransitionStyle* style = nullptr;
  if (version >= 2 && SUCCEEDED(Query(filter, IID_ITransitionStyle, &style))) {
    result = style->GetStyle(&read.easing, &read.softness);
    style->Release();
    if (FAILED(result)) return result;
  }
  *settings = read;
  return S_OK;
}

bool FormatMayChange(IUnknown* filter) {
  IBaseFilter* base = nullptr;
  if (FAILED(Query(filter, IID_IBaseFilter, &base))) return false;
  FILTER_STATE state = State_Running;
  bool allowed = SUCCEEDED(base->GetState(0, &state)) && state == State_Stopped;
  IEnumPins* pins = nullptr;
  if (allowed && SUCCEEDED(base->EnumPins(&pins))) {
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
  for (int digits = 1; digits <= 17; ++digits) {
    std::swprintf(text, 32, L"%.*g", digits, value);
    if (std::wcstod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace molvane::page
