// A worker thread with a command/reply handshake: the controlling thread sends one
// command at a time (CallWorker) and waits for the worker's reply; the worker picks
// commands up when it is ready (GetRequest blocks, CheckRequest polls).
#pragma once

#include <windows.h>

#include "critsec.h"
#include "event.h"

class CAMThread {
 public:
  explicit CAMThread(HRESULT* result = nullptr);
  // Waits for a worker that still runs; the owner tells it to exit first.
  virtual ~CAMThread();
  CAMThread(const CAMThread&) = delete;
  CAMThread& operator=(const CAMThread&) = delete;

  // Starts the worker (ThreadProc); FALSE when one exists already or it cannot start.
  BOOL Create();
  // Sends a command and waits for the reply. E_FAIL when there is no worker or it
  // ends without replying, so a caller never waits for a thread that has gone.
  DWORD CallWorker(DWORD command);
  // Waits for the worker to end and forgets it.
  void Close();
  BOOL ThreadExists() const { return m_hThread != nullptr; }

  // Worker side.
  DWORD GetRequest();                 // waits for the next command
  BOOL CheckRequest(DWORD* command);  // takes a pending command, if any
  void Reply(DWORD result);           // answers the command last taken
  DWORD GetRequestParam() const { return m_dwParam; }

  // Serialises callers of CallWorker and Create.
  CCritSec m_AccessLock;

 protected:
  virtual DWORD ThreadProc() = 0;

 private:
  static DWORD WINAPI InitialThreadProc(LPVOID self);

  CAMEvent m_EventSend;      // a command is waiting
  CAMEvent m_EventComplete;  // the worker has replied
  DWORD m_dwParam = 0;
  DWORD m_dwReturnVal = 0;
  // Set before m_EventSend and cleared once the worker has taken the command, so
  // CheckRequest answers "nothing waiting" without asking the kernel (under Wine,
  // the wineserver): the worker polls between every two frames.
  volatile LONG m_CommandPending = 0;
  HANDLE m_hThread = nullptr;
};
