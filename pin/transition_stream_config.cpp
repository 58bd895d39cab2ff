#include "transition_stream_config.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "transition_pin.h"
#include "video_format.h"

using molvane::FrameFormat;
using molvane::TransitionSettings;

namespace {

// RGB24 and RGB32, in this order.
constexpr int kCapabilityCount = 2;
constexpr std::int32_t kCapabilityBitCounts[kCapabilityCount] = {molvane::kRgb24BitCount,
                                                                 molvane::kRgb32BitCount};

// Bits a second of frames of `frameBytes` every `interval`, held within a LONG.
LONG BitsPerSecond(std::size_t frameBytes, REFERENCE_TIME interval) {
  const long long bits = static_cast<long long>(frameBytes) * 8 * molvane::kUnitsPerSecond / interval;
  return bits > LONG_MAX ? LONG_MAX : static_cast<LONG>(bits);
}

VIDEO_STREAM_CONFIG_CAPS CapabilityOf(const FrameFormat& inForce, std::int32_t bitCount) {
  using molvane::kLargestFrameSide;
  using molvane::kSmallestFrameSide;
  VIDEO_STREAM_CONFIG_CAPS caps = {};
  caps.guid = FORMAT_VideoInfo;
  caps.VideoStandard = AnalogVideo_None;
  // The frames are composed at the size asked for: nothing is cropped or scaled.
  caps.InputSize = {inForce.width, inForce.height};
  caps.MinCroppingSize = caps.InputSize;
  caps.MaxCroppingSize = caps.InputSize;
  caps.CropGranularityX = caps.CropGranularityY = 1;
  caps.CropAlignX = caps.CropAlignY = 1;
  caps.MinOutputSize = {kSmallestFrameSide, kSmallestFrameSide};
  caps.MaxOutputSize = {kLargestFrameSide, kLargestFrameSide};
  caps.OutputGranularityX = caps.OutputGranularityY = 1;
  caps.MinFrameInterval = TransitionStream::kMinimumFrameInterval;
  caps.MaxFrameInterval = TransitionStream::kMaximumFrameInterval;
  const FrameFormat smallest = molvane::MakeFrameFormat(kSmallestFrameSide, kSmallestFrameSide, bitCount);
  const FrameFormat largest = molvane::MakeFrameFormat(kLargestFrameSide, kLargestFrameSide, bitCount);
  caps.MinBitsPerSecond = BitsPerSecond(smallest.frameBytes, TransitionStream::kMaximumFrameInterval);
  caps.MaxBitsPerSecond = BitsPerSecond(largest.frameBytes, TransitionStream::kMinimumFrameInterval);
  return caps;
}

// The format in force and the images, copied to be put back after a connection
// that could not be remade.
struct Kept {
  TransitionSettings settings = {};
  BYTE* from = nullptr;  // std::malloc'd, or null for an absent image
  BYTE* to = nullptr;
  bool complete = false;  // false when a copy could not be allocated
};

BYTE* CopyOf(const BYTE* image, std::size_t bytes, bool* failed) {
  if (!image) return nullptr;
  BYTE* copy = static_cast<BYTE*>(std::malloc(bytes));
  if (!copy) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, image, bytes);
  return copy;
}

void Keep(void* context, const TransitionSettings& settings, const BYTE* from, const BYTE* to) {
  Kept& kept = *static_cast<Kept*>(context);
  const std::size_t bytes =
      molvane::MakeFrameFormat(settings.width, settings.height, settings.bitCount).frameBytes;
  bool failed = false;
  kept.settings = settings;
  kept.from = CopyOf(from, bytes, &failed);
  kept.to = CopyOf(to, bytes, &failed);
  kept.complete = !failed;
}

// The graph the pin's filter is in, with a reference, or null.
IFilterGraph* GraphOf(IPin* pin) {
  PIN_INFO pinInfo = {};
  if (FAILED(pin->QueryPinInfo(&pinInfo)) || !pinInfo.pFilter) return nullptr;
  FILTER_INFO filterInfo = {};
  const HRESULT queried = pinInfo.pFilter->QueryFilterInfo(&filterInfo);
  pinInfo.pFilter->Release();
  return SUCCEEDED(queried) ? filterInfo.pGraph : nullptr;
}

}  // namespace

// A proposed format, read and checked whole: the caps' ranges, uncompressed RGB,
// bottom-up rows, the subtype's own depth.
struct TransitionStreamConfig::Request {
  FrameFormat frame;
  REFERENCE_TIME interval;  // 0: the interval in force stays

  static bool Read(const AM_MEDIA_TYPE& type, Request* request) {
    if (type.majortype != MEDIATYPE_Video || type.formattype != FORMAT_VideoInfo) return false;
    std::int32_t bitCount = 0;
    if (type.subtype == MEDIASUBTYPE_RGB24) bitCount = molvane::kRgb24BitCount;
    if (type.subtype == MEDIASUBTYPE_RGB32) bitCount = molvane::kRgb32BitCount;
    const VIDEOINFOHEADER* format = molvane::VideoInfoHeaderOf(type);
    if (bitCount == 0 || !format) return false;
    const BITMAPINFOHEADER& header = format->bmiHeader;
    if (header.biCompression != BI_RGB || header.biBitCount != bitCount) return false;
    if (!molvane::IsAllowedFrameFormat(header.biWidth, header.biHeight, bitCount))
      return false;  // top-down too
    const REFERENCE_TIME interval = format->AvgTimePerFrame;
    if (interval != 0 && (interval < TransitionStream::kMinimumFrameInterval ||
                          interval > TransitionStream::kMaximumFrameInterval)) {
      return false;
    }
    request->frame = molvane::MakeFrameFormat(header.biWidth, header.biHeight, bitCount);
    request->interval = interval;
    return true;
  }
};

HRESULT STDMETHODCALLTYPE TransitionStreamConfig::QueryInterface(REFIID iid, void** object) {
  return pin->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE TransitionStreamConfig::AddRef() { return pin->AddRef(); }

ULONG STDMETHODCALLTYPE TransitionStreamConfig::Release() { return pin->Release(); }

void TransitionStreamConfig::RecordConnectionType(const CMediaType& type) {
  CAutoLock locked(&connectionTypeLock);
  hasConnectionType = molvane::VideoInfoHeaderOf(type) && type.cbFormat <= sizeof connectionFormat;
  if (!hasConnectionType) return;
  connectionType = type;
  connectionType.pUnk = nullptr;
  std::memcpy(connectionFormat, type.pbFormat, type.cbFormat);
  connectionType.pbFormat = connectionFormat;
}

HRESULT STDMETHODCALLTYPE TransitionStreamConfig::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = kCapabilityCount;
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionStreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
  if (!type || !caps) return E_POINTER;
  *type = nullptr;
  if (index < 0) return E_INVALIDARG;
  if (index >= kCapabilityCount) return S_FALSE;
  const FrameFormat inForce = pin->Format();
  const std::int32_t bitCount = kCapabilityBitCounts[index];
  CMediaType offered;
  const HRESULT filled =
      molvane::FillOfferedType(&offered, molvane::MakeFrameFormat(inForce.width, inForce.height, bitCount),
                               pin->ReadState().defaultFrameInterval);
  if (FAILED(filled)) return filled;
  *type = CreateMediaType(&offered);
  if (!*type) return E_OUTOFMEMORY;
  const VIDEO_STREAM_CONFIG_CAPS capability = CapabilityOf(inForce, bitCount);
  std::memcpy(caps, &capability, sizeof capability);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionStreamConfig::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  const REFERENCE_TIME interval = pin->ReadState().defaultFrameInterval;
  CMediaType inForce;
  bool connected = false;
  if (pin->IsConnected()) {
    CAutoLock locked(&connectionTypeLock);
    if (hasConnectionType) {
      if (FAILED(inForce.Set(connectionType))) return E_OUTOFMEMORY;
      connected = true;
    }
  }
  if (connected) {
    // The connection's type, at the interval in force, which may have changed since.
    reinterpret_cast<VIDEOINFOHEADER*>(inForce.pbFormat)->AvgTimePerFrame = interval;
  } else {
    const HRESULT filled = molvane::FillOfferedType(&inForce, pin->Format(), interval);
    if (FAILED(filled)) return filled;
  }
  *type = CreateMediaType(&inForce);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE TransitionStreamConfig::SetFormat(AM_MEDIA_TYPE* type) {
  if (!type) return S_OK;  // the format in force stays
  Request request = {};
  if (!Request::Read(*type, &request)) return VFW_E_INVALIDMEDIATYPE;
  // The worker's own thread (a grabber's callback) exists only while the filter
  // runs; a Stop in progress there would wait for this call.
  if (pin->OnWorkerThread()) return VFW_E_WRONG_STATE;

  IPin* peer = nullptr;
  CMediaType wanted, connected;
  {
    CAutoLock locked(lock);
    if (!pin->IsStopped()) return VFW_E_NOT_STOPPED;
    const bool newFrame = !(request.frame == pin->Format());
    // The frame kept (the interval alone may change, as SetFrameIntervalTime changes
    // it on a connected pin), or no connection to remake: as SetFrameFormat and
    // SetFrameIntervalTime, which cannot refuse a value checked here.
    if (!newFrame || !pin->IsConnected()) {
      if (newFrame) pin->SetFrameFormat(request.frame.width, request.frame.height, request.frame.bitCount);
      if (request.interval != 0) pin->SetFrameIntervalTime(request.interval);
      return S_OK;
    }
    const REFERENCE_TIME interval =
        request.interval ? request.interval : pin->ReadState().defaultFrameInterval;
    HRESULT result = molvane::FillOfferedType(&wanted, request.frame, interval);
    if (SUCCEEDED(result)) result = connected.Set(pin->CurrentMediaType());
    if (SUCCEEDED(result)) result = pin->ConnectedTo(&peer);
    if (FAILED(result)) return result;
  }
  const HRESULT result = RemakeConnection(peer, wanted, connected, request);
  peer->Release();
  return result;
}

HRESULT TransitionStreamConfig::RemakeConnection(IPin* peer, const CMediaType& wanted,
                                                 const CMediaType& connected, const Request& request) {
  if (peer->QueryAccept(&wanted) != S_OK) return VFW_E_ALREADY_CONNECTED;
  // The graph, which remakes connections (and would not know of one remade behind its back).
  IFilterGraph* graph = GraphOf(pin);
  if (!graph) return VFW_E_NOT_IN_GRAPH;
  IFilterGraph2* graph2 = nullptr;
  graph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2));

  Kept kept;
  HRESULT result = S_OK;
  {
    CAutoLock locked(lock);
    if (!pin->IsStopped()) {
      result = VFW_E_NOT_STOPPED;
    } else {
      IPin* now = nullptr;
      pin->ConnectedTo(&now);
      if (now != peer) result = VFW_E_ALREADY_CONNECTED;  // connected elsewhere meanwhile
      if (now) now->Release();
    }
    if (SUCCEEDED(result)) {
      pin->VisitSettings(Keep, &kept);  // what a refused reconnection puts back
      if (!kept.complete) result = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(result)) {
      pin->SetFrameFormat(request.frame.width, request.frame.height, request.frame.bitCount);
      if (request.interval != 0) pin->SetFrameIntervalTime(request.interval);
    }
  }
  const bool changed = SUCCEEDED(result);
  // Without the state lock: the graph takes its own lock and calls into the pin.
  if (changed) result = graph2 ? graph2->ReconnectEx(pin, &wanted) : graph->Reconnect(pin);
  if (changed && FAILED(result)) {
    // Refused after all: the old format, interval and images back, and the old connection.
    {
      CAutoLock locked(lock);
      TransitionSettings restored = kept.settings;
      pin->VisitSettings(
          [](void* context, const TransitionSettings& now, const BYTE*, const BYTE*) {
            TransitionSettings& restoring = *static_cast<TransitionSettings*>(context);
            const TransitionSettings old = restoring;
            restoring = now;  // what other callers set meanwhile stays
            restoring.width = old.width;
            restoring.height = old.height;
            restoring.bitCount = old.bitCount;
            restoring.frameInterval = old.frameInterval;
          },
          &restored);
      pin->ReplaceSettings(restored, kept.from, kept.to);
      kept.from = kept.to = nullptr;
    }
    if (!pin->IsConnected()) graph->ConnectDirect(pin, peer, &connected);
  }
  std::free(kept.from);
  std::free(kept.to);
  if (graph2) graph2->Release();
  graph->Release();
  return result;
}
