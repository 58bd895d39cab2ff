// Locks: a re-entrant critical section and its scoped holder.
//
// How a source filter of these classes uses its locks. The rule they keep: no thread
// waits for a streaming thread (a pin's worker) while holding a lock that the
// worker's way downstream may need, or that the graph's calls into the filter may
// need. The worker's calls downstream (deliveries, end of stream, new segments) run
// into code that is not ours: a Sample Grabber calls the application back on the
// worker, and the application may call any method of the filter from there; a
// renderer's end of stream reaches the graph's Notify, which waits for the graph's
// own lock; and the graph holds that lock while it calls the filter (pin
// enumeration, state changes, state and position queries).
//
//   The control lock (CBaseFilter::pControlLock) is the only lock held across a wait
//     for a worker. It is taken by whatever starts, stops or restarts streaming: Stop,
//     a Pause or Run from stopped, a seek that restarts the worker. It serialises
//     those, and nothing else takes it, so what the worker's way downstream may call
//     never waits for it. On a worker's own thread none of them takes it: a Stop there
//     lets the buffers go and leaves the worker to end once it is back from
//     downstream, and a start or a seek, which would wait for itself, is refused.
//   The state lock (CSource::m_cStateLock, also every stream's pin lock): the
//     filter's state, clock, graph and name, each pin's connection and media type,
//     the position object's cache. Held for as long as a read or a change takes,
//     never across a wait for a worker, so the worker's callbacks may take it.
//   The pin table's lock (CSource): the table of streams that pin enumeration,
//     FindPin and QueryId read. A leaf, held only while the table is read or
//     replaced: the graph enumerates pins with its own lock held.
//   A stream's own locks (the transition stream's frame lock, then its image swap lock)
//     come after the state lock; the worker takes them itself, and no other lock here.
//     The transition filter's pictures lock (the paths of pictures loaded by name) comes
//     between the state lock and the image swap lock; the worker never takes it.
//   The thread's access lock (CAMThread::m_AccessLock) serialises commands to the
//     worker, always under the control lock; the stream's allocator lock guards the
//     allocator's commitment between a seek, a stop and the worker. Both are leaves
//     but for the allocator lock inside the access lock.
//
// Lock order: control lock, then state lock, then a stream's frame lock, then its
// image swap lock; the leaves at any point after. The filter's state and a
// worker's thread handle are single words, read without a lock by the getters and
// written under the locks above. GetState, the getters of ITransitionFormat and of
// IMediaSeeking, EnumPins, FindPin and the pin queries take no lock that anyone holds
// while waiting for a worker.
#pragma once

#include <windows.h>

class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&m_CritSec); }
  ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

  void Lock() { EnterCriticalSection(&m_CritSec); }
  void Unlock() { LeaveCriticalSection(&m_CritSec); }

 private:
  CRITICAL_SECTION m_CritSec;
};

// Holds a CCritSec for one scope; released on every return path.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
  ~CAutoLock() { m_pLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_pLock;
};
