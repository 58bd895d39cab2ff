// ITransitionFormat: the frame format, guarded by the filter's state, and the
// finer settings, handed to the stream.
#include "transition_filter.h"
#include "transition_stream.h"

HRESULT STDMETHODCALLTYPE TransitionFilter::SetFrameFormat(LONG width, LONG height, WORD bitCount) {
  if (!molvane::IsAllowedFrameFormat(width, height, bitCount)) return E_INVALIDARG;
  // Held throughout: no connection or state change can start while the format and
  // the images are replaced.
  CAutoLock lock(&m_cStateLock);
  if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
  if (Stream()->IsConnected()) return VFW_E_ALREADY_CONNECTED;
  return Stream()->SetFrameFormat(width, height, bitCount);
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
