// CSource: a filter whose pins are CSourceStream output pins, kept in a stream
// table. Its one lock, m_cStateLock, is the filter lock and every stream's pin lock.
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
};
