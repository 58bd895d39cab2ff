#include "thread.h"

#include <objbase.h>

CAMThread::CAMThread(HRESULT* result) : m_EventSend(FALSE, result), m_EventComplete(FALSE, result) {}

CAMThread::~CAMThread() { Close(); }

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID self) {
  const HMODULE module = static_cast<CAMThread*>(self)->m_hModule;
  // The worker calls COM objects of the graph (allocators, downstream pins).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The object may be gone once ThreadProc returns: nothing of it is touched after.
  const DWORD result = static_cast<CAMThread*>(self)->ThreadProc();
  if (SUCCEEDED(com)) CoUninitialize();
  if (module) FreeLibraryAndExitThread(module, result);
  return result;
}

BOOL CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
  if (ThreadExists()) return FALSE;
  // A command sent to a worker that ended without taking it must not reach the next.
  m_EventSend.Reset();
  m_EventComplete.Reset();
  InterlockedExchange(&m_CommandPending, 0);
  m_hModule = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&InitialThreadProc),
                     &m_hModule);
  m_hThread = CreateThread(nullptr, 0, InitialThreadProc, this, 0, &m_ThreadId);
  if (!m_hThread && m_hModule) FreeLibrary(m_hModule);
  return m_hThread != nullptr;
}

void CAMThread::Send(DWORD command) {
  m_dwParam = command;
  InterlockedExchange(&m_CommandPending, 1);
  m_EventSend.Set();
}

BOOL CAMThread::WaitForReply(DWORD timeoutMs, DWORD* reply) {
  // The reply comes first when both are signalled: a worker may reply and then end.
  const HANDLE waits[] = {m_EventComplete, m_hThread};
  switch (WaitForMultipleObjects(2, waits, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
      *reply = m_dwReturnVal;
      return TRUE;
    case WAIT_TIMEOUT:
      return FALSE;
    default:
      *reply = static_cast<DWORD>(E_FAIL);
      return TRUE;
  }
}

DWORD CAMThread::CallWorker(DWORD command) {
  CAutoLock lock(&m_AccessLock);
  if (!ThreadExists()) return static_cast<DWORD>(E_FAIL);
  Send(command);
  DWORD reply = 0;
  WaitForReply(INFINITE, &reply);
  return reply;
}

void CAMThread::Close() {
  CAutoLock lock(&m_AccessLock);
  if (!m_hThread) return;
  if (GetCurrentThreadId() != m_ThreadId) WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

void CAMThread::Detach() {
  CAutoLock lock(&m_AccessLock);
  if (!m_hThread) return;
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

BOOL CAMThread::WaitForRequestOr(HANDLE signal, DWORD timeoutMs, DWORD* command) {
  // The command first when both are set: a stop must not wait behind the signal.
  const HANDLE waits[] = {m_EventSend, signal};
  if (WaitForMultipleObjects(2, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) return FALSE;
  InterlockedExchange(&m_CommandPending, 0);
  if (command) *command = m_dwParam;
  return TRUE;
}

void CAMThread::Reply(DWORD result) {
  m_dwReturnVal = result;
  m_EventComplete.Set();
}
