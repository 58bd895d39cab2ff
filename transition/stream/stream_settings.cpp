// The stream's settings as one set, for a record saved and loaded whole: the
// defaults, the setters' rules over a set, a look at the set in force with its
// images, and the replacement of everything at once.
#include <cstdlib>
#include <utility>

#include "transition_stream.h"

using molvane::TransitionSettings;

TransitionSettings TransitionStream::DefaultSettings() {
  const molvane::FrameFormat& format = molvane::kDefaultFrameFormat;
  return {kDefaultKind,
          kDefaultDuration,
          molvane::MillisecondsToReferenceTime(kDefaultFrameIntervalMs),
          format.width,
          format.height,
          format.bitCount,
          false,
          static_cast<std::int32_t>(molvane::kDefaultEasing),
          0};
}

HRESULT TransitionStream::CheckSettings(const TransitionSettings& settings) {
  // Any kind is stored as it is, as SetTransitionType stores it.
  if (settings.duration < 0) return E_INVALIDARG;
  if (settings.frameInterval < kMinimumFrameInterval || settings.frameInterval > kMaximumFrameInterval) {
    return E_INVALIDARG;
  }
  if (!molvane::IsAllowedFrameFormat(settings.width, settings.height, settings.bitCount)) return E_INVALIDARG;
  if (!molvane::IsEasingCurve(settings.easing)) return E_INVALIDARG;
  if (settings.edgeSoftness < 0 || settings.edgeSoftness > molvane::kMaximumEdgeSoftness) return E_INVALIDARG;
  return S_OK;
}

void TransitionStream::VisitSettings(SettingsVisitor visit, void* context) {
  // One moment: the per-frame fields under frameLock, the images under the swap lock
  // taken after it, so no replacement or format change lands before visit returns.
  CAutoLock lock(&frameLock);
  const State state = ReadState();
  const molvane::FrameFormat format = frameFormat;
  const TransitionSettings settings = {state.transitionKind,
                                       state.duration,
                                       state.defaultFrameInterval,
                                       format.width,
                                       format.height,
                                       format.bitCount,
                                       state.smoothBlend,
                                       static_cast<std::int32_t>(state.easing),
                                       state.edgeSoftness};
  CAutoLock swapping(&imageSwapLock);
  visit(context, settings, images.from, images.to);
}

void TransitionStream::ReplaceSettings(const TransitionSettings& settings, BYTE* from, BYTE* to) {
  ImagePair dropped = {nullptr, nullptr};
  {
    CAutoLock lock(&frameLock);
    frameFormat = molvane::MakeFrameFormat(settings.width, settings.height, settings.bitCount);
    transitionKind = settings.kind;
    defaultFrameInterval = settings.frameInterval;
    frameInterval = settings.frameInterval;
    duration = settings.duration;
    stopTime = settings.duration;
    smoothBlend = settings.smoothBlend;
    easing = static_cast<molvane::EasingCurve>(settings.easing);
    edgeSoftness = settings.edgeSoftness;
    SelectComposeRoutine();
    // The images change with the format, as SetFrameFormat changes them; a copy a
    // SetImages made for the old format is dropped.
    CAutoLock swapping(&imageSwapLock);
    imageBytes = frameFormat.frameBytes;
    ++formatChanges;
    dropped = SwapImages({from, to});
  }
  std::free(dropped.from);
  std::free(dropped.to);
}
