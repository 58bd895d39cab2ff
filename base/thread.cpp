#include "thread.h"

#include <objbase.h>

CAMThread::CAMThread(HRESULT* result) : m_EventSend(FALSE, result), m_EventComplete(FALSE, result) {}

CAMThread::~CAMThread() { Close(); }

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID self) {
  // The worker calls COM objects of the graph (allocators, downstream pins).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const DWORD result = static_cast<CAMThread*>(self)->ThreadProc();
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

BOOL CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
  if (ThreadExists()) return FALSE;
  m_hThread = CreateThread(nullptr, 0, InitialThreadProc, this, 0, &m_ThreadId);
  return m_hThread != nullptr;
}

DWORD CAMThread::CallWorker(DWORD command) {
  CAutoLock lock(&m_AccessLock);
  if (!ThreadExists()) return static_cast<DWORD>(E_FAIL);
  m_dwParam = command;
  InterlockedExchange(&m_CommandPending, 1);
  m_EventSend.Set();
  // The reply comes first when both are signalled: a worker may reply and then end.
  const HANDLE waits[] = {m_EventComplete, m_hThread};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return static_cast<DWORD>(E_FAIL);
  return m_dwReturnVal;
}

void CAMThread::Close() {
  CAutoLock lock(&m_AccessLock);
  if (!m_hThread) return;
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

DWORD CAMThread::GetRequest() {
  m_EventSend.Wait();
  InterlockedExchange(&m_CommandPending, 0);
  return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* command) {
  // Callers are serialised and wait for the reply, so no new command can be sent
  // between taking the event and clearing the flag: a clear flag means no command.
  if (InterlockedCompareExchange(&m_CommandPending, 0, 0) == 0) return FALSE;
  if (!m_EventSend.Check()) return FALSE;
  InterlockedExchange(&m_CommandPending, 0);
  if (command) *command = m_dwParam;
  return TRUE;
}

void CAMThread::Reply(DWORD result) {
  m_dwReturnVal = result;
  m_EventComplete.Set();
}
