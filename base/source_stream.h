// CSourceStream: an output pin with a worker thread that fills and delivers
// samples from the change to paused until the filter stops. A derived class
// supplies FillBuffer, its media types and DecideBufferSize.
//
// Whoever waits for the worker holds the filter's control lock and no other (see
// critsec.h): whatever the worker's calls downstream lead to, a callback into the
// application included, may take any other lock of the filter. The worker holds a
// reference on the filter while it runs, so a filter whose last other reference goes
// from inside such a callback is deleted by the worker as it ends.
#pragma once

#include <strmif.h>
#include <windows.h>

#include "pin.h"
#include "source.h"
#include "thread.h"

class CSourceStream : public CAMThread, public CBaseOutputPin {
 public:
  // Registers the stream with the filter (CSource::AddPin); its pin lock is the
  // filter's state lock.
  CSourceStream(LPCTSTR objectName, HRESULT* result, CSource* filter, LPCWSTR pinName);
  // Unregisters the stream.
  ~CSourceStream() override;

  // The single-type GetMediaType(CMediaType*) behind position 0; E_INVALIDARG
  // below 0, VFW_S_NO_MORE_ITEMS past it.
  HRESULT GetMediaType(int position, CMediaType* type) override;
  virtual HRESULT GetMediaType(CMediaType* type);
  // S_OK for exactly the single type, E_FAIL otherwise.
  HRESULT CheckMediaType(const CMediaType* type) override;

  // Leaving stopped: commit the allocator (or, while a buffer of a worker stopped
  // from its own thread is still downstream, leave that to the new worker), start
  // the worker and have it run
  // OnThreadCreate (whose failure ends the worker and fails the pause), then start
  // the buffer loop. Stopping: decommit the allocator first, which wakes a worker
  // waiting for a buffer, then stop the worker and wait for it to end. Called with
  // the control lock held, never the state lock. On the worker's own thread (a
  // callback downstream) Inactive decommits, runs OnThreadDestroy and leaves the
  // worker to end once its call downstream returns; nothing waits for it, not even
  // the next Active, since downstream may hold it until the graph moves on.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Wakes a worker that holds its end of stream back until the filter runs.
  HRESULT Run(REFERENCE_TIME start) override;

  // Seeking while the filter is active; the caller holds the control lock and not
  // the state lock. HaltProduction begins a flush downstream, which frees a worker
  // blocked in a delivery, and waits until the worker has left its buffer loop: once
  // it returns no sample is in flight. A worker that has not answered within
  // kHaltGraceMs waits for a buffer that downstream keeps across the flush (a paused
  // renderer may): the allocator is decommitted, which frees it.
  // RestartProduction ends the flush, commits a decommitted allocator again once
  // downstream has given every buffer back (or leaves that to the worker, which does
  // it as soon as they are back), and has the worker send NewSegment with the given
  // segment and start a new buffer loop, also after the stream had ended.
  // Both answer S_FALSE and do nothing when there is no worker.
  HRESULT HaltProduction();
  HRESULT RestartProduction(REFERENCE_TIME segmentStart, REFERENCE_TIME segmentStop, double rate);
  static constexpr DWORD kHaltGraceMs = 100;
  static constexpr DWORD kEndOfStreamHoldMs = 500;

 protected:
  // Fills one sample: S_OK delivers it, S_FALSE ends the stream, anything else ends
  // it with EC_ERRORABORT.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
  // Worker-thread hooks: at the start of each run, at its end, and before the first
  // sample.
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }

  // CMD_RESTART: announce the segment RestartProduction stored, then start a
  // new buffer loop (sent only to a worker that has left its loop).
  enum Command : DWORD { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT, CMD_RESTART };
  HRESULT Init() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
  HRESULT Exit() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
  HRESULT Run() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
  HRESULT Pause() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
  HRESULT Stop() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }
  Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
  BOOL CheckRequest(Command* command);

  // Releases the filter's reference that Active took for the worker, as the very last
  // thing the worker does.
  DWORD ThreadProc() override;
  // Takes, fills and delivers samples until the stream ends, a delivery fails, a
  // stop arrives or the filter is stopped from this thread; answers commands
  // between samples.
  virtual HRESULT DoBufferProcessingLoop();

  CSource* m_pFilter;

 private:
  // The commands, from the initialisation to the exit.
  DWORD ServeCommands();
  HRESULT ProduceSamples();
  // The end of a stream that a paused filter reaches waits a little for the filter to
  // run. A paused renderer holds the last sample until it runs, and some renderers
  // (Wine's among them) lose an end of stream that comes while they are still
  // starting, and then never report the graph complete. The graph runs the filters
  // downstream first, so once this one runs, every renderer does. A graph that stays
  // paused gets its end of stream after kEndOfStreamHoldMs. FALSE when a stop came
  // first (answered here; the stream then ends without its end).
  bool WaitForRunBeforeEnd();
  // Commits the allocator that a halted seek decommitted, or that Active could not
  // commit, once no buffer of it is still downstream (recommitting Wine's allocator
  // while one is out leaves it failing or waiting for good); S_FALSE while one is.
  HRESULT RecommitWhenIdle();
  // Under m_AllocatorLock: whether a buffer of the allocator is still out.
  bool BuffersOut();

  // The segment RestartProduction hands the worker with its command.
  REFERENCE_TIME m_tSegmentStart = 0;
  REFERENCE_TIME m_tSegmentStop = 0;
  double m_dSegmentRate = 1.0;
  // Guards the allocator's commitment between a seek, the worker and Inactive; a
  // leaf lock, held only around the allocator's own calls.
  CCritSec m_AllocatorLock;
  bool m_bRecommitOwed = false;  // the allocator is to be committed once its buffers are back
  CAMEvent m_EventRan;           // set by each Run, for WaitForRunBeforeEnd
};
