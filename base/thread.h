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
  // The thread holds the module that contains this code until it has ended, so an
  // object deleted by its own worker never sees its code unloaded under it.
  BOOL Create();
  // Sends a command and waits for the reply. E_FAIL when there is no worker or it
  // ends without replying, so a caller never waits for a thread that has gone.
  DWORD CallWorker(DWORD command);
  // The same, but if no reply has come within graceMs, calls unblock() once (to free
  // a worker stuck where the command cannot reach it) and then waits on.
  template <typename Unblock>
  DWORD CallWorker(DWORD command, DWORD graceMs, Unblock unblock) {
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists()) return static_cast<DWORD>(E_FAIL);
    Send(command);
    DWORD reply = 0;
    if (WaitForReply(graceMs, &reply)) return reply;
    unblock();
    WaitForReply(INFINITE, &reply);
    return reply;
  }
  // Waits for the worker to end and forgets it. On the worker's own thread (an object
  // released for the last time by its worker) it forgets the thread without waiting:
  // the thread is on its way out.
  void Close();
  // Forgets the worker without waiting for it: for one that was stopped from its own
  // thread and may still be held downstream. It must touch nothing of this object on
  // its way out.
  void Detach();
  BOOL ThreadExists() const { return m_hThread != nullptr; }
  // TRUE on the worker's own thread, which must never wait for a reply of its own.
  BOOL OnWorkerThread() const { return m_hThread != nullptr && GetCurrentThreadId() == m_ThreadId; }

  // Worker side.
  DWORD GetRequest();                 // waits for the next command
  BOOL CheckRequest(DWORD* command);  // takes a pending command, if any
  // Waits up to timeoutMs for the next command or for signal, whichever comes first:
  // TRUE with the command taken, FALSE when the signal or the timeout came first.
  BOOL WaitForRequestOr(HANDLE signal, DWORD timeoutMs, DWORD* command);
  void Reply(DWORD result);  // answers the command last taken
  DWORD GetRequestParam() const { return m_dwParam; }

  // Serialises callers of CallWorker and Create.
  CCritSec m_AccessLock;

 protected:
  virtual DWORD ThreadProc() = 0;

 private:
  static DWORD WINAPI InitialThreadProc(LPVOID self);
  // Under m_AccessLock: hands the worker a command, and waits up to timeoutMs for its
  // reply (FALSE when it has not come; E_FAIL in *reply when the worker has ended).
  void Send(DWORD command);
  BOOL WaitForReply(DWORD timeoutMs, DWORD* reply);

  CAMEvent m_EventSend;      // a command is waiting
  CAMEvent m_EventComplete;  // the worker has replied
  DWORD m_dwParam = 0;
  DWORD m_dwReturnVal = 0;
  // Set before m_EventSend and cleared once the worker has taken the command, so
  // CheckRequest answers "nothing waiting" without asking the kernel (under Wine,
  // the wineserver): the worker polls between every two frames.
  volatile LONG m_CommandPending = 0;
  HANDLE m_hThread = nullptr;
  DWORD m_ThreadId = 0;
  HMODULE m_hModule = nullptr;  // the worker's hold on the module, given up as it ends
};
