// ITransitionFormat: the frame format, guarded by the filter's state, and the
// finer settings, handed to the stream.
#include <new>

#include "transition_filter.h"
#include "transition_stream.h"

HRESULT STDMETHODCALLTYPE TransitionFilter::SetFrameFormat(LONG width, LONG height, WORD bitCount) {
  if (!molvane::IsAllowedFrameFormat(width, height, bitCount)) return E_INVALIDARG;
  // The state lock is held while the format and the images are replaced, so no
  // connection or state change can start meanwhile; pictures loaded by path are
  // decoded again at the new format before it is taken (transition_pictures.cpp).
  try {
    return RefitPictures(width, height, bitCount);
  } catch (const std::bad_alloc&) {  // the copy of the paths
    return E_OUTOFMEMORY;
  }
}

HRESULT STDMETHODCALLTYPE TransitionFilter::GetFrameFormat(LONG* width, LONG* height, WORD* bitCount,
                                                           LONG* stride, LONG* frameBytes) {
  if (!width || !height || !bitCount || !stride || !frameBytes) return E_POINTER;
  const molvane::FrameFormat format = Stream()->Format();
  *width = format.width;
  *height = format.height;
  *bitCount = static_cast<WORD>(format.bitCount);
  *stride = format.stride;
  *frameBytes = static_cast<LONG>(format.frameBytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetFrameIntervalTime(LONGLONG interval) {
  return Stream()->SetFrameIntervalTime(interval);
}

HRESULT STDMETHODCALLTYPE TransitionFilter::SetSmoothBlend(BOOL smooth) {
  return Stream()->SetSmoothBlend(smooth != FALSE);
}
