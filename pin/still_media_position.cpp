#include "still_media_position.h"

#include "transition_stream.h"

StillMediaPosition::StillMediaPosition(TransitionStream* stream, LPCTSTR, LPUNKNOWN owner, HRESULT* result,
                                       CCritSec* lock)
    : CSourcePosition(nullptr, owner, result, lock), stream(stream) {
  // The filter's constructor holds the state lock around our creation.
  CopyFromStream();
}

void StillMediaPosition::RefreshFromStream() {
  CAutoLock lock(m_pLock);
  CopyFromStream();
}

void StillMediaPosition::RefreshStop() {
  CAutoLock lock(m_pLock);
  m_Stop = stream->ReadPosition().stopTime;
}

void StillMediaPosition::CopyFromStream() {
  const TransitionStream::Position position = stream->ReadPosition();
  m_Start = position.mediaPosition;
  m_Stop = position.stopTime;
  m_Duration = position.duration;
}

// Each change writes what the cache holds now, so of two racing puts the stream
// keeps the last one stored.
HRESULT StillMediaPosition::ChangeStart() {
  CAutoLock lock(m_pLock);
  stream->WriteMediaPosition(m_Start);
  return S_OK;
}

HRESULT StillMediaPosition::ChangeStop() {
  CAutoLock lock(m_pLock);
  stream->WriteStopTime(m_Stop);
  return S_OK;
}

// The stream's timing never depends on the rate.
HRESULT StillMediaPosition::ChangeRate() { return E_NOTIMPL; }
