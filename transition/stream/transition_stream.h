// The filter's one output stream: it holds the transition's settings and its two
// images, and fills every sample the worker hands it with one timed frame.
#pragma once

#include <cstdint>

#include "allocation_failure.h"
#include "compose.h"
#include "frame_format.h"
#include "reference_time.h"
#include "slice_pool.h"
#include "streams.h"

namespace molvane {
// The stream's allocation sites: the copies of the two images.
constexpr AllocationSite kFromImageSite = AllocationSiteAfter(kLastBaseAllocationSite);
constexpr AllocationSite kToImageSite = AllocationSiteAfter(kFromImageSite);
constexpr AllocationSite kLastStreamAllocationSite = kToImageSite;
static_assert(AllocationSiteFits(kLastStreamAllocationSite), "the allocation seam tracks too few sites");
}  // namespace molvane

class TransitionStream : public CSourceStream {
 public:
  static constexpr std::int32_t kDefaultKind = molvane::CrossDissolve;
  static constexpr std::int32_t kDefaultFrameIntervalMs = 40;
  static constexpr std::int32_t kMinimumFrameIntervalMs = 1;
  static constexpr std::int32_t kMaximumFrameIntervalMs = 10000;
  // The same range in 100 ns units, for SetFrameIntervalTime.
  static constexpr REFERENCE_TIME kMinimumFrameInterval = 10000;
  static constexpr REFERENCE_TIME kMaximumFrameInterval = 100000000;
  // 10 ms, in 100 ns units: the transition a new stream plays.
  static constexpr REFERENCE_TIME kDefaultDuration = 100000;

  // Registers the pin with ownerFilter; the base reports that through result.
  TransitionStream(HRESULT* result, CSource* ownerFilter, LPCWSTR pinName);
  ~TransitionStream() override;

  // Settings, from any thread in any filter state; a refused value changes nothing.
  // Either image may be null (black); a non-null one must hold the format's
  // frameBytes bytes.
  HRESULT SetImages(const BYTE* from, const BYTE* to);
  HRESULT SetDuration(double seconds);
  HRESULT SetFrameIntervalMs(std::int32_t milliseconds);
  // Any interval from kMinimumFrameInterval to kMaximumFrameInterval, in 100 ns units.
  HRESULT SetFrameIntervalTime(REFERENCE_TIME interval);
  HRESULT SetTransitionType(std::int32_t kind);
  // Progress in steps of at most 1/1024 and dissolves rounded to nearest, or the
  // whole percents (the default).
  HRESULT SetSmoothBlend(bool smooth);

  // A new frame format, which drops both images (they no longer fit). E_INVALIDARG
  // for a format outside IsAllowedFrameFormat, with the old format and images kept. The
  // caller holds the filter's state lock and has made sure the filter is stopped
  // and the pin unconnected: the worker is not running.
  HRESULT SetFrameFormat(std::int32_t width, std::int32_t height, std::int32_t bitCount);
  molvane::FrameFormat Format();

  // The position fields the position object mirrors. Callers hold the filter's
  // state lock; the stream's own lock is taken second.
  struct Position {
    REFERENCE_TIME mediaPosition;
    REFERENCE_TIME stopTime;
    REFERENCE_TIME duration;
  };
  Position ReadPosition();
  void WriteMediaPosition(REFERENCE_TIME mediaPosition);
  void WriteStopTime(REFERENCE_TIME stopTime);

  // A seek to a new start and stop, under the filter's control lock (taken here if
  // the caller has not), never with the state lock held: it waits for the worker. While
  // the worker produces (paused or running, also after the stream has ended) the
  // run restarts: downstream is flushed, the next sample starts at `start` with
  // stream times from 0 again, is marked as a discontinuity and follows a
  // NewSegment(start, stop, 1.0); the stream ends past `stop`. Otherwise the two
  // fields are written and, as every stopped change, replaced when the next run
  // starts. VFW_E_WRONG_STATE, changing nothing, on the worker's own thread.
  HRESULT SeekTo(REFERENCE_TIME start, REFERENCE_TIME stop);

  // Every per-frame field at one moment, for inspection.
  struct State {
    std::int32_t transitionKind;
    std::int32_t defaultFrameIntervalMs;  // whole milliseconds of defaultFrameInterval
    std::int32_t frameIntervalMs;         // whole milliseconds of frameInterval
    REFERENCE_TIME defaultFrameInterval;
    REFERENCE_TIME streamTime;
    REFERENCE_TIME mediaPosition;
    REFERENCE_TIME stopTime;
    REFERENCE_TIME duration;
    REFERENCE_TIME frameInterval;
    bool hasFromImage;
    bool hasToImage;
    bool smoothBlend;
  };
  State ReadState();
  const molvane::BlendTable& Table() const { return blendTable; }

  // The worker's per-run and per-sample work.
  HRESULT OnThreadCreate() override;
  HRESULT FillBuffer(IMediaSample* sample) override;

  // The pin: clock alignment at run, catch-up on lateness reports.
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;

 private:
  void ReplaceImages(BYTE* from, BYTE* to);
  void SelectComposeRoutine();  // under frameLock

  // Serialises the writers of the format and of the images, so that an image is
  // always copied at the size in force when it is stored. Taken after the state
  // lock and before frameLock; the worker never takes it.
  CCritSec imagesLock;

  // Guards every field below against the worker's per-frame read-and-advance: the
  // only lock the worker takes, so it never waits behind the filter's state lock.
  // Whoever needs both takes the state lock first (see critsec.h).
  CCritSec frameLock;

  std::int32_t transitionKind;
  molvane::FrameFormat frameFormat;     // changed only while stopped and unconnected
  REFERENCE_TIME defaultFrameInterval;  // as last set; kept across runs
  REFERENCE_TIME streamTime;            // where the next sample starts on the graph's timeline
  BYTE* fromImage;                      // owned, frameFormat.frameBytes, null reads as black
  BYTE* toImage;
  BYTE* blackFrame;  // owned, frameFormat.frameBytes of zero: an absent image
  bool smoothBlend;
  REFERENCE_TIME mediaPosition;  // media time at which the next sample starts
  REFERENCE_TIME stopTime;       // the stream ends after the first sample starting beyond it
  REFERENCE_TIME duration;       // the denominator of a frame's progress
  REFERENCE_TIME frameInterval;  // in force for this run
  bool discontinuityPending;     // the next sample is the first after a seek
  CSource* const ownerFilter;    // not owned; asked for the stream time at run
  const molvane::BlendTable blendTable;
  molvane::ComposeRoutine composeRoutine;  // picked once per kind; null composes nothing
  // Composes large frames in slices; idle whenever FillBuffer is not running, so
  // the stream can go once its worker has stopped.
  SlicePool slicePool;
};
