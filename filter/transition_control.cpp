// ITransitionControl: each method hands its value to the stream.
#include <cmath>
#include <limits>

#include "still_media_position.h"
#include "transition_filter.h"
#include "transition_stream.h"

// Clients see only the public header, which restates the default frame and the
// limits of the frame format: the two must never drift apart.
static_assert(MOLVANE_FRAME_WIDTH == molvane::kDefaultFrameWidth, "frame width");
static_assert(MOLVANE_FRAME_HEIGHT == molvane::kDefaultFrameHeight, "frame height");
static_assert(MOLVANE_FRAME_BYTES == molvane::kDefaultFrameFormat.frameBytes, "frame bytes");
static_assert(MOLVANE_SMALLEST_FRAME_SIDE == molvane::kSmallestFrameSide &&
                  MOLVANE_LARGEST_FRAME_SIDE == molvane::kLargestFrameSide,
              "frame sides");
// The header's enumeration and the kernels' come from one list: each kind the
// header names is a kind of the kernels (whose table has a routine for each) under
// the same value.
#define MOLVANE_CHECK_KIND(name, value, toolName, summary)                                              \
  static_assert(                                                                                        \
      static_cast<int>(::name) == static_cast<int>(molvane::name) && molvane::IsTransitionKind(::name), \
      "the kind " #name);
MOLVANE_TRANSITION_KINDS(MOLVANE_CHECK_KIND)
#undef MOLVANE_CHECK_KIND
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
