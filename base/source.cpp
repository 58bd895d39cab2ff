/*
 * Keeps the filter's streams in a heap table of pointers in registration order, which is also the
 * pin numbering. Streams add themselves as they are constructed and take themselves out as they
 * are destroyed, and the filter's destructor relies on that to empty the table. Lookups and
 * changes run under the table's own lock.
 */
#include "source.h"

#include <new>

#include "allocation_failure.h"
#include "source_stream.h"

CSource::CSource(LPCTSTR name, LPUNKNOWN outer, CLSID clsid)
    : CBaseFilter(name, outer, &m_cStateLock, clsid) {}

CSource::~CSource() {
  while (m_iPins > 0) delete m_paStreams[m_iPins - 1];  // its destructor calls RemovePin
  delete[] m_paStreams;  // a table that a derived class allocated but never filled
}

int CSource::GetPinCount() {
  CAutoLock lock(&m_cPinsLock);
  return m_iPins;
}

// The pointer is returned without an added reference.
CBasePin* CSource::GetPin(int n) {
  CAutoLock lock(&m_cPinsLock);
  if (n < 0 || n >= m_iPins) return nullptr;
  return m_paStreams[n];
}

BOOL CSource::OnStreamingThread() {
  CAutoLock lock(&m_cPinsLock);
  for (int n = 0; n < m_iPins; ++n) {
    if (m_paStreams[n]->OnWorkerThread()) return TRUE;
  }
  return FALSE;
}

HRESULT CSource::AddPin(CSourceStream* stream) {
  CAutoLock lock(&m_cPinsLock);
  CSourceStream** table = molvane::AllocationShouldFail(molvane::kStreamRegistrationSite)
                              ? nullptr
                              : new (std::nothrow) CSourceStream*[m_iPins + 1];
  if (!table) return E_OUTOFMEMORY;
  for (int n = 0; n < m_iPins; ++n) table[n] = m_paStreams[n];
  table[m_iPins] = stream;
  delete[] m_paStreams;
  m_paStreams = table;
  ++m_iPins;
  IncrementPinVersion();
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* stream) {
  CAutoLock lock(&m_cPinsLock);
  for (int n = 0; n < m_iPins; ++n) {
    if (m_paStreams[n] != stream) continue;
    // Closes the gap, so each later pin's number drops by one; the allocation keeps its size until
    // the next AddPin.
    for (int later = n + 1; later < m_iPins; ++later) m_paStreams[later - 1] = m_paStreams[later];
    --m_iPins;
    if (m_iPins == 0) {
      delete[] m_paStreams;
      m_paStreams = nullptr;
    }
    IncrementPinVersion();
    return S_OK;
  }
  return S_FALSE;
}

int CSource::FindPinNumber(IPin* pin) {
  CAutoLock lock(&m_cPinsLock);
  for (int n = 0; n < m_iPins; ++n) {
    // Compared as IPin pointers, because with several base classes that address can differ from
    // the stream's own.
    if (static_cast<IPin*>(m_paStreams[n]) == pin) return n;
  }
  return -1;
}
