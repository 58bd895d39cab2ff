#include "source_stream.h"

#include <evcode.h>
#include <vfwmsgs.h>

namespace {

// How long the worker waits before asking again for a buffer it could not get.
constexpr DWORD kBufferRetryMs = 1;

}  // namespace

CSourceStream::CSourceStream(LPCTSTR objectName, HRESULT* result, CSource* filter, LPCWSTR pinName)
    : CAMThread(result),
      CBaseOutputPin(objectName, filter, filter->pStateLock(), result, pinName),
      m_pFilter(filter) {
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
  CAutoLock lock(m_pFilter->pStateLock());
  if (m_pFilter->IsActive()) return S_FALSE;
  if (!IsConnected()) return S_OK;
  HRESULT result = CBaseOutputPin::Active();
  if (FAILED(result)) return result;
  if (!Create()) {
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
  CAutoLock lock(m_pFilter->pStateLock());
  if (!IsConnected()) return S_OK;
  // Decommit first: a worker waiting for a buffer gets a failure at once and
  // reaches its command check, so the stop below is answered.
  const HRESULT decommitted = CBaseOutputPin::Inactive();
  if (ThreadExists()) {
    Stop();
    Exit();
    Close();
  }
  return decommitted;
}

HRESULT CSourceStream::HaltProduction() {
  if (!ThreadExists()) return S_FALSE;
  DeliverBeginFlush();
  return Stop();
}

HRESULT CSourceStream::RestartProduction(REFERENCE_TIME segmentStart, REFERENCE_TIME segmentStop,
                                         double rate) {
  if (!ThreadExists()) return S_FALSE;
  DeliverEndFlush();
  // Read by the worker once it has taken the command.
  m_tSegmentStart = segmentStart;
  m_tSegmentStop = segmentStop;
  m_dSegmentRate = rate;
  return static_cast<HRESULT>(CallWorker(CMD_RESTART));
}

BOOL CSourceStream::CheckRequest(Command* command) {
  DWORD pending = 0;
  if (!CAMThread::CheckRequest(&pending)) return FALSE;
  if (command) *command = static_cast<Command>(pending);
  return TRUE;
}

DWORD CSourceStream::ThreadProc() {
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
  OnThreadStartPlay();
  Command command;
  for (;;) {
    while (!CheckRequest(&command)) {
      IMediaSample* sample = nullptr;
      if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) {
        Sleep(kBufferRetryMs);
        continue;
      }
      const HRESULT filled = FillBuffer(sample);
      if (filled == S_OK) {
        const HRESULT delivered = Deliver(sample);
        sample->Release();
        // Downstream refused the sample (stopping, flushing, or an error it
        // reports itself): stop producing without an end-of-stream.
        if (delivered != S_OK) return S_OK;
        continue;
      }
      sample->Release();
      DeliverEndOfStream();
      if (filled == S_FALSE) return S_OK;
      m_pFilter->NotifyEvent(EC_ERRORABORT, filled, 0);
      return filled;
    }
    if (command == CMD_STOP) {
      Reply(S_OK);
      return S_FALSE;
    }
    Reply(command == CMD_RUN || command == CMD_PAUSE ? S_OK : static_cast<DWORD>(E_UNEXPECTED));
  }
}
