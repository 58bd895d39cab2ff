// CSource: a filter whose pins are CSourceStream output pins, kept in a stream
// table. Its state lock, m_cStateLock, is the filter lock and every stream's pin
// lock; the table has a small lock of its own (see critsec.h).
#pragma once

#include <strmif.h>
#include <windows.h>

#include "critsec.h"
#include "filter.h"

class CSourceStream;

class CSource : public CBaseFilter {
 public:
  CSource(LPCTSTR name, LPUNKNOWN outer, CLSID clsid);
  // Deletes the registered streams from the last to the first; each one removes
  // itself from the table.
  ~CSource() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  // TRUE on the worker thread of any of the streams.
  BOOL OnStreamingThread() override;

  // Registers a stream: a new table of m_iPins + 1 entries replaces the old one.
  // E_OUTOFMEMORY (and nothing changes) when it cannot be allocated.
  HRESULT AddPin(CSourceStream* stream);
  // Unregisters a stream; S_FALSE when it was not registered. The table goes with
  // the last stream.
  HRESULT RemovePin(CSourceStream* stream);
  // The 0-based index of a registered stream's pin, or -1.
  int FindPinNumber(IPin* pin);

  CCritSec* pStateLock() { return &m_cStateLock; }

 protected:
  int m_iPins = 0;
  CSourceStream** m_paStreams = nullptr;
  CCritSec m_cStateLock;

 private:
  // Guards m_iPins and m_paStreams, for as long as a read or a replacement of the
  // table takes and no longer: the graph enumerates pins while a streaming thread
  // may be waiting for it, so the table must never wait behind the state lock.
  CCritSec m_cPinsLock;
};
