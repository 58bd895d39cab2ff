// ITransitionControl: each method hands its value to the stream.
#include <cmath>
#include <limits>

#include "still_media_position.h"
#include "transition_filter.h"
#include "transition_stream.h"

// Clients see only the public header, which restates the frame and the kinds of
// the composition: the two must never drift apart.
static_assert(MOLVANE_FRAME_WIDTH == molvane::kFrameWidth, "frame width");
static_assert(MOLVANE_FRAME_HEIGHT == molvane::kFrameHeight, "frame height");
static_assert(MOLVANE_FRAME_BYTES == molvane::kFrameBytes, "frame bytes");
namespace {
constexpr bool SameKind(TransitionKind published, molvane::TransitionKind composed) {
  return static_cast<int>(published) == static_cast<int>(composed);
}
}  // namespace
static_assert(SameKind(::FadeThroughBlack, molvane::FadeThroughBlack) &&
                  SameKind(::CrossDissolve, molvane::CrossDissolve) && SameKind(::Cut, molvane::Cut) &&
                  SameKind(::Black, molvane::Black),
              "transition kinds");
static_assert(MOLVANE_TRANSITION_KIND_COUNT == molvane::kTransitionKindCount, "transition kind count");

bool FrameIntervalSecondsToMilliseconds(double seconds, LONG* milliseconds) {
  if (!std::isfinite(seconds)) return false;
  const double whole = std::trunc(seconds * 1000.0);
  if (whole < std::numeric_limits<LONG>::min() || whole > std::numeric_limits<LONG>::max()) return false;
  *milliseconds = static_cast<LONG>(whole);
  return true;
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetImages(const BYTE* fromImage, const BYTE* toImage) {
  return Stream()->SetImages(fromImage, toImage);
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetDuration(double seconds) {
  const HRESULT result = Stream()->SetDuration(seconds);
  // Refreshed whatever the result: a refused value leaves the stream as it was.
  positionObject->RefreshFromStream();
  return result;
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetFrameInterval(double seconds) {
  LONG milliseconds = 0;
  if (!FrameIntervalSecondsToMilliseconds(seconds, &milliseconds)) return E_INVALIDARG;
  return Stream()->SetFrameIntervalMs(milliseconds);
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetTransitionType(LONG kind) {
  return Stream()->SetTransitionType(kind);
}
