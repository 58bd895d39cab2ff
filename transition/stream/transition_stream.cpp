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
      smoothBlend(false),
      easing(molvane::kDefaultEasing),
      edgeSoftness(0),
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

TransitionStream::~TransitionStream() {
  // The worker has gone: no frame reads the images, none is retired.
  std::free(images.from);
  std::free(images.to);
}

TransitionStream::ImagePair TransitionStream::SwapImages(ImagePair pair) {
  std::swap(images, pair);
  ++imageGeneration;
  // A frame still reading the old images frees them when it ends.
  if (pair.from && pair.from == composing.from) retired.from = std::exchange(pair.from, nullptr);
  if (pair.to && pair.to == composing.to) retired.to = std::exchange(pair.to, nullptr);
  return pair;
}

TransitionStream::ImagePair TransitionStream::TakeFrameImages() {
  CAutoLock lock(&imageSwapLock);
  composing = images;
  return composing;
}

void TransitionStream::ReleaseFrameImages() {
  ImagePair done = {nullptr, nullptr};
  {
    CAutoLock lock(&imageSwapLock);
    composing = {nullptr, nullptr};
    std::swap(retired, done);
  }
  std::free(done.from);
  std::free(done.to);
}

HRESULT TransitionStream::SetImages(const BYTE* from, const BYTE* to) {
  // Copied under no lock at all and swapped in at once: a replacement waits neither
  // for a frame nor for another thread's copies.
  std::size_t bytes = 0;
  std::uint32_t format = 0;
  {
    CAutoLock lock(&imageSwapLock);
    bytes = imageBytes;
    format = formatChanges;
  }
  ImagePair pair = {CopyImage(molvane::kFromImageSite, from, bytes),
                    CopyImage(molvane::kToImageSite, to, bytes)};
  const HRESULT result = pair.from && pair.to ? S_OK : E_OUTOFMEMORY;
  {
    CAutoLock lock(&imageSwapLock);
    // Both old images go in any case; one that could not be copied reads as black.
    // Copies made for a format changed meanwhile go instead: the change dropped
    // every image, as if it had come after this call.
    if (format == formatChanges) pair = SwapImages(pair);
  }
  std::free(pair.from);
  std::free(pair.to);
  return result;
}

HRESULT TransitionStream::SetFrameFormat(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                                         BYTE* from, BYTE* to, std::uint64_t* generation) {
  if (!molvane::IsAllowedFrameFormat(width, height, bitCount)) {
    std::free(from);
    std::free(to);
    return E_INVALIDARG;
  }
  const FrameFormat format = molvane::MakeFrameFormat(width, height, bitCount);
  ImagePair dropped = {nullptr, nullptr};
  {
    // The format and the images change together for every frame.
    CAutoLock lock(&frameLock);
    frameFormat = format;
    CAutoLock swapping(&imageSwapLock);
    imageBytes = format.frameBytes;
    ++formatChanges;
    dropped = SwapImages({from, to});
    if (generation) *generation = imageGeneration;
  }
  std::free(dropped.from);
  std::free(dropped.to);
  return S_OK;
}

std::uint64_t TransitionStream::TakeImages(BYTE* from, BYTE* to) {
  ImagePair dropped = {nullptr, nullptr};
  std::uint64_t generation = 0;
  {
    CAutoLock lock(&imageSwapLock);
    dropped = SwapImages({from, to});
    generation = imageGeneration;
  }
  std::free(dropped.from);
  std::free(dropped.to);
  return generation;
}

std::uint64_t TransitionStream::ImageGeneration() {
  CAutoLock lock(&imageSwapLock);
  return imageGeneration;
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

HRESULT TransitionStream::SetEasing(std::int32_t curve) {
  if (!molvane::IsEasingCurve(curve)) return E_INVALIDARG;
  CAutoLock lock(&frameLock);
  easing = static_cast<molvane::EasingCurve>(curve);
  return S_OK;
}

HRESULT TransitionStream::SetEdgeSoftness(std::int32_t thousandths) {
  if (thousandths < 0 || thousandths > molvane::kMaximumEdgeSoftness) return E_INVALIDARG;
  CAutoLock lock(&frameLock);
  edgeSoftness = thousandths;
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
  bool hasFromImage, hasToImage;
  {
    CAutoLock swapping(&imageSwapLock);
    hasFromImage = images.from != nullptr;
    hasToImage = images.to != nullptr;
  }
  return {transitionKind,
          static_cast<std::int32_t>(defaultFrameInterval / molvane::kUnitsPerMillisecond),
          static_cast<std::int32_t>(frameInterval / molvane::kUnitsPerMillisecond),
          defaultFrameInterval,
          streamTime,
          mediaPosition,
          stopTime,
          duration,
          frameInterval,
          hasFromImage,
          hasToImage,
          smoothBlend,
          easing,
          edgeSoftness};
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
  molvane::ComposeStep step;
  FrameFormat format;
  BYTE* out;
};

// The pool slices the frame by rows.
void ComposeSlice(void* context, std::size_t firstRow, std::size_t endRow) {
  const ComposeJob& job = *static_cast<const ComposeJob*>(context);
  job.routine(*job.table, job.images, job.step, job.format, job.out, static_cast<std::int32_t>(firstRow),
              static_cast<std::int32_t>(endRow));
}

}  // namespace

HRESULT TransitionStream::FillBuffer(IMediaSample* sample) {
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  // One lock for the whole sample: no write by Run, Notify or the position object
  // is lost to this read-and-advance. The images are taken apart from it.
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
    // Eased here, once for the frame, so every kind reads the same progress.
    const molvane::ComposeStep step(molvane::Ease(easing, progress), edgeSoftness);
    // One pair for the whole frame, alive until the frame is done.
    const auto [fromImage, toImage] = TakeFrameImages();
    ComposeJob job = {composeRoutine, &blendTable, {fromImage, toImage}, step, frameFormat, buffer};
    slicePool.Run(ComposeSlice, &job, static_cast<std::size_t>(frameFormat.height),
                  static_cast<std::size_t>(frameFormat.stride));
    ReleaseFrameImages();
  }

  if (mediaStart > stopTime) {
    mediaPosition = 0;
    return S_FALSE;
  }
  return S_OK;
}

HRESULT TransitionStream::Run(REFERENCE_TIME start) {
  const HRESULT result = CSourceStream::Run(start);
  // With a reference clock, a stream that has fallen behind the clock moves on to
  // the present, so its next samples are not all late. It never moves back: the
  // samples made while paused are already stamped, and a graph may start its clock
  // after Run (Wine's some 0.2 s later, a stream time below 0 here), so going back
  // would stamp the next sample before the last. Without a clock the query fails
  // and the stream time simply goes on.
  CRefTime now;
  if (ownerFilter->StreamTime(now) == S_OK) {
    CAutoLock lock(&frameLock);
    if (now > streamTime) streamTime = now;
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
