#include "source_stream.h"

#include <evcode.h>
#include <vfwmsgs.h>

namespace {

// How long the worker waits before asking again for a buffer it could not get; the
// wait doubles up to the longest while the allocator stays decommitted.
constexpr DWORD kBufferRetryMs = 1;
constexpr DWORD kMaximumBufferRetryMs = 16;

// Set on a worker's own thread by a stop from there: that worker ends as soon as it is
// back from downstream, answering no further command and touching nothing of the
// stream but what it holds itself. One per thread, since the stream may have started
// a new worker before the old one is back.
thread_local bool stoppedFromThisWorker = false;

}  // namespace

CSourceStream::CSourceStream(LPCTSTR objectName, HRESULT* result, CSource* filter, LPCWSTR pinName)
    : CAMThread(result),
      CBaseOutputPin(objectName, filter, filter->pStateLock(), result, pinName),
      m_pFilter(filter),
      m_EventRan(FALSE, result) {
  const HRESULT added = filter->AddPin(this);
  if (FAILED(added)) ReportFailure(result, added);
}

CSourceStream::~CSourceStream() { m_pFilter->RemovePin(this); }

HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  CMediaType offered;
  if (GetMediaType(&offered) != S_OK) return E_FAIL;
  return offered == *type ? S_OK : E_FAIL;
}

HRESULT CSourceStream::Active() {
  if (!IsConnected()) return S_OK;
  if (OnWorkerThread()) return VFW_E_WRONG_STATE;
  // A worker stopped from its own thread may still be on its way back from
  // downstream, which may hold it until the graph runs on: it ends by itself. (Every
  // other worker has been waited for.)
  const bool stoppedFromItsThread = ThreadExists();
  Detach();
  HRESULT result = S_OK;
  {
    CAutoLock allocator(&m_AllocatorLock);
    if (stoppedFromItsThread && BuffersOut()) {
      // A buffer of that worker's is still downstream, under a decommit that waits
      // for it: committing now would leave the allocator failing or waiting for good.
      // The new worker commits once the buffer is back.
      m_bRecommitOwed = true;
    } else {
      m_bRecommitOwed = false;
      result = CBaseOutputPin::Active();
    }
  }
  if (FAILED(result)) return result;
  m_pFilter->AddRef();  // the worker's, released as it ends
  if (!Create()) {
    m_pFilter->Release();
    CBaseOutputPin::Inactive();
    return E_FAIL;
  }
  result = Init();
  if (FAILED(result)) {
    Close();  // the worker has ended after its failed OnThreadCreate
    CBaseOutputPin::Inactive();
    return result;
  }
  return Pause();
}

HRESULT CSourceStream::Inactive() {
  if (!IsConnected()) return S_OK;
  // Decommit first: a worker waiting for a buffer gets a failure at once and
  // reaches its command check, so the stop below is answered.
  HRESULT decommitted;
  {
    CAutoLock allocator(&m_AllocatorLock);
    m_bRecommitOwed = false;
    decommitted = CBaseOutputPin::Inactive();
  }
  if (OnWorkerThread()) {
    // A stop from a callback downstream, on the worker's own thread: the run ends
    // here, the thread once that call returns, and nobody waits for it.
    stoppedFromThisWorker = true;
    OnThreadDestroy();
    return decommitted;
  }
  if (ThreadExists()) {
    Stop();
    Exit();
    Close();
  }
  return decommitted;
}

HRESULT CSourceStream::Run(REFERENCE_TIME start) {
  m_EventRan.Set();  // under the state lock: the worker sees the new state once it is set
  return CBaseOutputPin::Run(start);
}

bool CSourceStream::WaitForRunBeforeEnd() {
  const DWORD started = GetTickCount();
  for (;;) {
    if (stoppedFromThisWorker) return false;
    {
      CAutoLock state(m_pFilter->pStateLock());
      if (m_pFilter->IsRunning()) return true;
    }
    const DWORD waited = GetTickCount() - started;
    if (waited >= kEndOfStreamHoldMs) return true;
    DWORD command = 0;
    if (!WaitForRequestOr(m_EventRan, kEndOfStreamHoldMs - waited, &command)) continue;
    if (command == CMD_STOP) {
      Reply(S_OK);
      return false;
    }
    Reply(command == CMD_RUN || command == CMD_PAUSE ? S_OK : static_cast<DWORD>(E_UNEXPECTED));
  }
}

HRESULT CSourceStream::HaltProduction() {
  if (!ThreadExists()) return S_FALSE;
  DeliverBeginFlush();
  return static_cast<HRESULT>(CallWorker(CMD_STOP, kHaltGraceMs, [this] {
    // Still no answer: the worker waits for a buffer the flush did not bring back.
    CAutoLock allocator(&m_AllocatorLock);
    if (m_pAllocator && SUCCEEDED(m_pAllocator->Decommit())) m_bRecommitOwed = true;
  }));
}

HRESULT CSourceStream::RestartProduction(REFERENCE_TIME segmentStart, REFERENCE_TIME segmentStop,
                                         double rate) {
  if (!ThreadExists()) return S_FALSE;
  DeliverEndFlush();
  RecommitWhenIdle();  // otherwise the worker commits as soon as downstream gives the buffers back
  // Read by the worker once it has taken the command.
  m_tSegmentStart = segmentStart;
  m_tSegmentStop = segmentStop;
  m_dSegmentRate = rate;
  return static_cast<HRESULT>(CallWorker(CMD_RESTART));
}

bool CSourceStream::BuffersOut() {
  if (!m_pAllocator) return false;
  // The allocator refuses new properties while a buffer is still out; the ones it
  // has change nothing otherwise.
  ALLOCATOR_PROPERTIES properties = {}, actual = {};
  if (FAILED(m_pAllocator->GetProperties(&properties))) return false;
  return m_pAllocator->SetProperties(&properties, &actual) == VFW_E_BUFFERS_OUTSTANDING;
}

HRESULT CSourceStream::RecommitWhenIdle() {
  CAutoLock allocator(&m_AllocatorLock);
  if (!m_bRecommitOwed || !m_pAllocator) return S_OK;
  if (BuffersOut()) return S_FALSE;
  const HRESULT committed = m_pAllocator->Commit();
  if (SUCCEEDED(committed)) m_bRecommitOwed = false;
  return committed;
}

BOOL CSourceStream::CheckRequest(Command* command) {
  DWORD pending = 0;
  if (!CAMThread::CheckRequest(&pending)) return FALSE;
  if (command) *command = static_cast<Command>(pending);
  return TRUE;
}

DWORD CSourceStream::ThreadProc() {
  CBaseFilter* const filter = m_pFilter;
  const DWORD result = ServeCommands();
  // Perhaps the last reference: nothing of this stream is touched after it.
  filter->Release();
  return result;
}

DWORD CSourceStream::ServeCommands() {
  Command command;
  do {
    command = GetRequest();
    if (command != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
  } while (command != CMD_INIT);

  const HRESULT created = OnThreadCreate();
  if (FAILED(created)) {
    OnThreadDestroy();
    Reply(static_cast<DWORD>(created));
    return 1;
  }
  Reply(S_OK);

  // One buffer loop per run: once the stream has ended, the worker idles until the
  // filter stops or a seek restarts it.
  bool produced = false;
  for (;;) {
    // Stopped from this thread: no controller waits for an answer, and a command
    // sent meanwhile finds the thread ended.
    if (stoppedFromThisWorker) return 0;
    command = GetRequest();
    switch (command) {
      case CMD_PAUSE:
      case CMD_RUN:
        Reply(S_OK);
        if (!produced) {
          produced = true;
          DoBufferProcessingLoop();
        }
        break;
      case CMD_STOP:
        Reply(S_OK);
        break;
      case CMD_RESTART: {
        const REFERENCE_TIME start = m_tSegmentStart, stop = m_tSegmentStop;
        const double rate = m_dSegmentRate;
        Reply(S_OK);
        produced = true;
        // On this thread, so downstream hears of the segment before its first sample.
        DeliverNewSegment(start, stop, rate);
        DoBufferProcessingLoop();
        break;
      }
      case CMD_EXIT:
        OnThreadDestroy();
        Reply(S_OK);
        return 0;
      default:
        Reply(static_cast<DWORD>(E_UNEXPECTED));
    }
  }
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
  // Held for the loop: a stop from a callback on this thread may let the connection,
  // and the allocator with it, go while a sample of it is still in hand.
  IMemAllocator* const allocator = m_pAllocator;
  if (allocator) allocator->AddRef();
  const HRESULT result = ProduceSamples();
  if (allocator) allocator->Release();
  return result;
}

HRESULT CSourceStream::ProduceSamples() {
  OnThreadStartPlay();
  DWORD retryMs = kBufferRetryMs;
  bool delivered = false;  // a sample of this loop has gone downstream
  for (;;) {
    // Before any command is taken: a worker stopped from its own thread takes none.
    if (stoppedFromThisWorker) return S_FALSE;
    Command command;
    if (CheckRequest(&command)) {
      if (command == CMD_STOP) {
        Reply(S_OK);
        return S_FALSE;
      }
      Reply(command == CMD_RUN || command == CMD_PAUSE ? S_OK : static_cast<DWORD>(E_UNEXPECTED));
      continue;
    }
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) {
      // Decommitted by a stop or a seek on its way: a seek may have left the commit
      // to this thread.
      RecommitWhenIdle();
      Sleep(retryMs);
      retryMs = retryMs * 2 > kMaximumBufferRetryMs ? kMaximumBufferRetryMs : retryMs * 2;
      continue;
    }
    retryMs = kBufferRetryMs;
    const HRESULT filled = FillBuffer(sample);
    if (filled == S_OK) {
      const HRESULT accepted = Deliver(sample);
      sample->Release();
      // Downstream refused the sample (stopping, flushing, or an error it
      // reports itself): stop producing without an end-of-stream.
      if (accepted != S_OK) return S_OK;
      delivered = true;
      continue;
    }
    sample->Release();
    if (filled == S_FALSE && delivered && !WaitForRunBeforeEnd()) return S_FALSE;
    DeliverEndOfStream();
    if (filled == S_FALSE || stoppedFromThisWorker) return S_OK;
    m_pFilter->NotifyEvent(EC_ERRORABORT, filled, 0);
    return filled;
  }
}
