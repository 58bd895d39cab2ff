#include "transition_stream.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "allocation_failure.h"

using molvane::AllocationShouldFail;
using molvane::AllocationSite;
using molvane::FrameFormat;
using molvane::SaturatingAdd;

namespace {

// A zero-filled buffer of `bytes`, copied from source when there is one. Null when
// the allocation fails.
BYTE* CopyImage(AllocationSite site, const BYTE* source, std::size_t bytes) {
  BYTE* image = AllocationShouldFail(site) ? nullptr : static_cast<BYTE*>(std::calloc(bytes, 1));
  if (image && source) std::memcpy(image, source, bytes);
  return image;
}

}  // namespace

TransitionStream::TransitionStream(HRESULT* result, CSource* ownerFilter, LPCWSTR pinName)
    : CSourceStream(nullptr, result, ownerFilter, pinName),
      transitionKind(kDefaultKind),
      frameFormat(molvane::kDefaultFrameFormat),
      defaultFrameInterval(molvane::MillisecondsToReferenceTime(kDefaultFrameIntervalMs)),
      streamTime(0),
      fromImage(nullptr),
      toImage(nullptr),
      smoothBlend(false),
      mediaPosition(0),
      stopTime(kDefaultDuration),
      duration(kDefaultDuration),
      frameInterval(defaultFrameInterval),
      discontinuityPending(false),
      ownerFilter(ownerFilter),
      blendTable(),
      composeRoutine(nullptr) {
  SelectComposeRoutine();
}

TransitionStream::~TransitionStream() { ReplaceImages(nullptr, nullptr); }

// Swaps the new buffers in under the lock, so a frame being composed never loses
// its images, and frees the old ones once no frame can be reading them.
void TransitionStream::ReplaceImages(BYTE* from, BYTE* to) {
  {
    CAutoLock lock(&frameLock);
    std::swap(fromImage, from);
    std::swap(toImage, to);
  }
  std::free(from);
  std::free(to);
}

HRESULT TransitionStream::SetImages(const BYTE* from, const BYTE* to) {
  CAutoLock writing(&imagesLock);
  const std::size_t bytes = frameFormat.frameBytes;  // only changed under imagesLock
  BYTE* newFrom = CopyImage(molvane::kFromImageSite, from, bytes);
  BYTE* newTo = CopyImage(molvane::kToImageSite, to, bytes);
  // Both old images go in any case; one that could not be copied reads as black.
  ReplaceImages(newFrom, newTo);
  return newFrom && newTo ? S_OK : E_OUTOFMEMORY;
}

HRESULT TransitionStream::SetFrameFormat(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  if (!molvane::IsAllowedFrameFormat(width, height, bitCount)) return E_INVALIDARG;
  const FrameFormat format = molvane::MakeFrameFormat(width, height, bitCount);
  CAutoLock writing(&imagesLock);
  {
    CAutoLock lock(&frameLock);
    frameFormat = format;
  }
  ReplaceImages(nullptr, nullptr);
  return S_OK;
}

FrameFormat TransitionStream::Format() {
  CAutoLock lock(&frameLock);
  return frameFormat;
}

HRESULT TransitionStream::SetDuration(double seconds) {
  // A not-a-number, an infinity or a value too large for 100 ns units would
  // otherwise convert to the most negative time and end every run at once.
  if (!(seconds >= 0) || !molvane::SecondsFitReferenceTime(seconds)) return E_INVALIDARG;
  const REFERENCE_TIME newDuration = molvane::SecondsToReferenceTime(seconds);
  CAutoLock lock(&frameLock);
  duration = newDuration;
  stopTime = newDuration;
  return S_OK;
}

HRESULT TransitionStream::SetFrameIntervalMs(std::int32_t milliseconds) {
  if (milliseconds < kMinimumFrameIntervalMs || milliseconds > kMaximumFrameIntervalMs) return E_INVALIDARG;
  return SetFrameIntervalTime(molvane::MillisecondsToReferenceTime(milliseconds));
}

HRESULT TransitionStream::SetFrameIntervalTime(REFERENCE_TIME interval) {
  if (interval < kMinimumFrameInterval || interval > kMaximumFrameInterval) return E_INVALIDARG;
  CAutoLock lock(&frameLock);
  defaultFrameInterval = interval;
  frameInterval = interval;
  return S_OK;
}

HRESULT TransitionStream::SetTransitionType(std::int32_t kind) {
  CAutoLock lock(&frameLock);
  transitionKind = kind;
  SelectComposeRoutine();
  return S_OK;
}

HRESULT TransitionStream::SetSmoothBlend(bool smooth) {
  CAutoLock lock(&frameLock);
  smoothBlend = smooth;
  SelectComposeRoutine();
  return S_OK;
}

void TransitionStream::SelectComposeRoutine() {
  composeRoutine = molvane::ComposeRoutineFor(
      transitionKind, smoothBlend ? molvane::BlendPrecision::Smooth : molvane::BlendPrecision::WholePercent);
}

TransitionStream::Position TransitionStream::ReadPosition() {
  CAutoLock lock(&frameLock);
  return {mediaPosition, stopTime, duration};
}

void TransitionStream::WriteMediaPosition(REFERENCE_TIME newPosition) {
  CAutoLock lock(&frameLock);
  mediaPosition = newPosition;
}

void TransitionStream::WriteStopTime(REFERENCE_TIME newStopTime) {
  CAutoLock lock(&frameLock);
  stopTime = newStopTime;
}

HRESULT TransitionStream::SeekTo(REFERENCE_TIME start, REFERENCE_TIME stop) {
  // From a callback on the worker's thread (a sample grabber's, say) the worker would
  // wait for itself, and a Stop in progress for the worker.
  if (OnWorkerThread()) return VFW_E_WRONG_STATE;
  // The control lock, not the state lock, across the waits for the worker: whatever
  // the worker is blocked in downstream may need the state lock before it lets go.
  CAutoLock controlLock(m_pFilter->pControlLock());
  const bool producing = !m_pFilter->IsStopped() && ThreadExists();
  if (producing) HaltProduction();
  {
    CAutoLock lock(&frameLock);
    mediaPosition = start;
    stopTime = stop;
    if (producing) {
      streamTime = 0;
      discontinuityPending = true;
    }
  }
  if (!producing) return S_OK;
  return RestartProduction(start, stop, 1.0);
}

TransitionStream::State TransitionStream::ReadState() {
  CAutoLock lock(&frameLock);
  return {transitionKind,
          static_cast<std::int32_t>(defaultFrameInterval / molvane::kUnitsPerMillisecond),
          static_cast<std::int32_t>(frameInterval / molvane::kUnitsPerMillisecond),
          defaultFrameInterval,
          streamTime,
          mediaPosition,
          stopTime,
          duration,
          frameInterval,
          fromImage != nullptr,
          toImage != nullptr,
          smoothBlend};
}

HRESULT TransitionStream::OnThreadCreate() {
  CAutoLock lock(&frameLock);
  // Every run's stream times start at 0: a replay stamped where the last run ended
  // would be held back by a clocked renderer for the length of that run.
  streamTime = 0;
  discontinuityPending = false;
  mediaPosition = 0;
  stopTime = duration + mediaPosition;
  frameInterval = defaultFrameInterval;
  return S_OK;
}

namespace {

// One frame's composition, handed to the slice pool.
struct ComposeJob {
  molvane::ComposeRoutine routine;
  const molvane::BlendTable* table;
  molvane::FrameImages images;
  double progress;
  BYTE* out;
};

void ComposeSlice(void* context, std::size_t begin, std::size_t end) {
  const ComposeJob& job = *static_cast<const ComposeJob*>(context);
  job.routine(*job.table, job.images, job.progress, job.out, begin, end);
}

}  // namespace

HRESULT TransitionStream::FillBuffer(IMediaSample* sample) {
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  // One lock for the whole sample: no write by Run, Notify or the position object
  // is lost to this read-and-advance, and the images stay alive while composed.
  CAutoLock lock(&frameLock);
  const long frameBytes = static_cast<long>(frameFormat.frameBytes);
  // A buffer that cannot hold a whole frame gets none; the stream ends with an error.
  if (!buffer || sample->GetSize() < frameBytes) return VFW_E_BUFFER_OVERFLOW;

  REFERENCE_TIME streamStart = streamTime;
  REFERENCE_TIME mediaStart = mediaPosition;
  streamTime = SaturatingAdd(streamTime, frameInterval);
  mediaPosition = SaturatingAdd(mediaPosition, frameInterval);
  REFERENCE_TIME streamEnd = streamTime;
  REFERENCE_TIME mediaEnd = mediaPosition;

  sample->SetTime(&streamStart, &streamEnd);
  sample->SetMediaTime(&mediaStart, &mediaEnd);
  sample->SetActualDataLength(frameBytes);
  sample->SetSyncPoint(FALSE);
  sample->SetDiscontinuity(discontinuityPending ? TRUE : FALSE);
  discontinuityPending = false;
  sample->SetPreroll(FALSE);

  if (composeRoutine) {
    const double progress = static_cast<double>(mediaPosition) / static_cast<double>(duration);
    ComposeJob job = {composeRoutine, &blendTable, {fromImage, toImage}, progress, buffer};
    slicePool.Run(ComposeSlice, &job, frameFormat.frameBytes);
  }

  if (mediaStart > stopTime) {
    mediaPosition = 0;
    return S_FALSE;
  }
  return S_OK;
}

HRESULT TransitionStream::Run(REFERENCE_TIME start) {
  const HRESULT result = CSourceStream::Run(start);
  // With a reference clock the next samples continue from the filter's stream
  // time; without one the query fails and the stream time simply goes on.
  CRefTime now;
  if (ownerFilter->StreamTime(now) == S_OK) {
    CAutoLock lock(&frameLock);
    streamTime = now;
  }
  return result;
}

HRESULT STDMETHODCALLTYPE TransitionStream::Notify(IBaseFilter*, Quality quality) {
  if (quality.Type != Famine) return S_OK;
  CAutoLock lock(&frameLock);
  if (quality.Late > frameInterval) {
    streamTime = SaturatingAdd(streamTime, quality.Late);
    mediaPosition = SaturatingAdd(mediaPosition, quality.Late);
  }
  return S_OK;
}
