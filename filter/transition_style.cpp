// ITransitionStyle: the easing curve and the edge softness, handed to the stream,
// which checks them and puts them in force from the next frame.
#include "easing.h"
#include "transition_filter.h"
#include "transition_stream.h"

// The public header documents the curves' values and the softness range: they are
// the kernels' own.
static_assert(MOLVANE_EASING_LINEAR == static_cast<int>(molvane::EasingCurve::Linear) &&
                  MOLVANE_EASING_IN == static_cast<int>(molvane::EasingCurve::EaseIn) &&
                  MOLVANE_EASING_OUT == static_cast<int>(molvane::EasingCurve::EaseOut) &&
                  MOLVANE_EASING_IN_OUT == static_cast<int>(molvane::EasingCurve::EaseInOut),
              "easing curves");
static_assert(MOLVANE_MAXIMUM_EDGE_SOFTNESS == molvane::kMaximumEdgeSoftness, "edge softness");

HRESULT STDMETHODCALLTYPE TransitionFilter::SetEasing(LONG curve) { return Stream()->SetEasing(curve); }

HRESULT STDMETHODCALLTYPE TransitionFilter::SetEdgeSoftness(LONG thousandths) {
  return Stream()->SetEdgeSoftness(thousandths);
}

HRESULT STDMETHODCALLTYPE TransitionFilter::GetStyle(LONG* curve, LONG* thousandths) {
  if (!curve || !thousandths) return E_POINTER;
  const TransitionStream::State state = Stream()->ReadState();
  *curve = static_cast<LONG>(state.easing);
  *thousandths = state.edgeSoftness;
  return S_OK;
}
