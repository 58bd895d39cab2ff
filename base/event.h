// A Win32 event that closes itself: the worker handshake and the tests wait on these.
#pragma once

#include <windows.h>

class CAMEvent {
 public:
  // Auto-reset unless manualReset; reports a creation failure through result.
  explicit CAMEvent(BOOL manualReset = FALSE, HRESULT* result = nullptr);
  ~CAMEvent();
  CAMEvent(const CAMEvent&) = delete;
  CAMEvent& operator=(const CAMEvent&) = delete;

  operator HANDLE() const { return m_hEvent; }
  void Set() { SetEvent(m_hEvent); }
  void Reset() { ResetEvent(m_hEvent); }
  // True when the event was signalled within the timeout (an auto-reset event is consumed).
  BOOL Wait(DWORD timeoutMs = INFINITE) { return WaitForSingleObject(m_hEvent, timeoutMs) == WAIT_OBJECT_0; }
  BOOL Check() { return Wait(0); }

 protected:
  HANDLE m_hEvent;
};
