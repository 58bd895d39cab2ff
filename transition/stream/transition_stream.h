// The filter's one output stream: it holds the transition's settings and its two
// images, and fills every sample the worker hands it with one timed frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocation_failure.h"
#include "compose.h"
#include "easing.h"
#include "frame_format.h"
#include "reference_time.h"
#include "settings_record.h"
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
  // The style: an easing curve (molvane::EasingCurve, 0..3) applied to each frame's
  // progress before the kind reads it, and the width of a soft edge in thousandths
  // (0..molvane::kMaximumEdgeSoftness). E_INVALIDARG outside those ranges. Like the
  // other settings, from any thread in any state, in force from the next frame.
  HRESULT SetEasing(std::int32_t curve);
  HRESULT SetEdgeSoftness(std::int32_t thousandths);

  // A new frame format, which drops both images (they no longer fit), or puts the
  // given ones in force: each null (black) or a std::malloc block of the new format's
  // frameBytes, taken in any case. E_INVALIDARG for a format outside
  // IsAllowedFrameFormat, with the old format and images kept. The caller holds the
  // filter's state lock and has made sure the filter is stopped and the pin
  // unconnected: the worker is not running. *generation, when asked for, is the
  // ImageGeneration of the images put in force.
  HRESULT SetFrameFormat(std::int32_t width, std::int32_t height, std::int32_t bitCount, BYTE* from = nullptr,
                         BYTE* to = nullptr, std::uint64_t* generation = nullptr);
  molvane::FrameFormat Format();

  // Puts two images in force, taking them: each null (black) or a std::malloc block of
  // the format's frameBytes. The caller holds the filter's state lock, so the format
  // cannot change meanwhile. Answers the ImageGeneration of the images put in force.
  std::uint64_t TakeImages(BYTE* from, BYTE* to);
  // A count of the replacements of the images in force, by whatever call: equal
  // counts, the same images.
  std::uint64_t ImageGeneration();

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

  // The settings as one set, for a record saved and loaded whole (stream_settings.cpp).
  // A new stream's settings:
  static molvane::TransitionSettings DefaultSettings();
  // The setters' rules over a whole set: S_OK, or E_INVALIDARG for a negative
  // duration, an interval outside its range, a format IsAllowedFrameFormat refuses,
  // an easing curve or an edge softness outside its range.
  static HRESULT CheckSettings(const molvane::TransitionSettings& settings);
  // Hands the settings in force and both images (null: absent, else the format's
  // frameBytes) to `visit`, all of one moment: nothing is replaced or freed before
  // it returns, and the next frame waits for it. `visit` must not call the setters.
  using SettingsVisitor = void (*)(void* context, const molvane::TransitionSettings& settings,
                                   const BYTE* from, const BYTE* to);
  void VisitSettings(SettingsVisitor visit, void* context);
  // Replaces every setting and both images at once, taking the images: each null
  // (absent) or a std::malloc block of the new format's frameBytes. The settings
  // have passed CheckSettings; the caller holds the filter's state lock and has made
  // sure the filter is stopped and the pin unconnected, or, when connected, that the
  // connection is about to be remade in the new format.
  void ReplaceSettings(const molvane::TransitionSettings& settings, BYTE* from, BYTE* to);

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
    molvane::EasingCurve easing;
    std::int32_t edgeSoftness;  // thousandths
  };
  State ReadState();
  const molvane::BlendTable& Table() const { return blendTable; }

  // The worker's per-run and per-sample work.
  HRESULT OnThreadCreate() override;
  HRESULT FillBuffer(IMediaSample* sample) override;

  // The pin: at run a stream behind the clock moves on to it, never back; catch-up
  // on lateness reports.
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;

 private:
  // Both images of one SetImages call, owned where the comments below say so.
  struct ImagePair {
    BYTE* from;
    BYTE* to;
  };
  // Under imageSwapLock: puts a new pair in force and answers the old one for the
  // caller to free, less what the frame being composed still reads (retired).
  ImagePair SwapImages(ImagePair pair);
  // The pair in force for one frame, kept alive until ReleaseFrameImages whatever
  // SetImages does meanwhile; then frees what was replaced while the frame read it.
  ImagePair TakeFrameImages();
  void ReleaseFrameImages();
  void SelectComposeRoutine();  // under frameLock

  // Guards the fields up to frameLock, held only to read or swap them: never while
  // an image is copied or a frame composed, so a replacement waits for no frame and
  // no other replacement. Taken last, after frameLock.
  CCritSec imageSwapLock;
  // Only one frame is composed at a time (FillBuffer runs on the worker, under
  // frameLock), so only one pair can be read while replaced, and at most one waits
  // to be freed.
  ImagePair images = {nullptr, nullptr};     // in force: owned, imageBytes each, null reads as black
  ImagePair composing = {nullptr, nullptr};  // what the frame being composed reads; not an owner
  ImagePair retired = {nullptr, nullptr};    // replaced while that frame read it: owned, freed when it ends
  // The size images are copied at (frameFormat's, changed with it), and a count of
  // format changes, by which a copy made for an earlier format is dropped.
  std::size_t imageBytes = molvane::kDefaultFrameFormat.frameBytes;
  std::uint32_t formatChanges = 0;
  std::uint64_t imageGeneration = 0;  // counted by SwapImages

  // Guards every field below against the worker's per-frame read-and-advance: the
  // only lock the worker takes, so it never waits behind the filter's state lock.
  // Whoever needs both takes the state lock first (see critsec.h).
  CCritSec frameLock;

  std::int32_t transitionKind;
  molvane::FrameFormat frameFormat;     // changed only while stopped and unconnected
  REFERENCE_TIME defaultFrameInterval;  // as last set; kept across runs
  REFERENCE_TIME streamTime;            // where the next sample starts on the graph's timeline
  bool smoothBlend;
  molvane::EasingCurve easing;   // applied to each frame's progress
  std::int32_t edgeSoftness;     // thousandths, handed to the kind with the progress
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
