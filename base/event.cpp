/*
 * Creates an unnamed, unsignalled event and closes it; an earlier failure in result is kept.
 */
#include "event.h"

CAMEvent::CAMEvent(BOOL manualReset, HRESULT* result)
    : m_hEvent(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {
  if (!m_hEvent && result && SUCCEEDED(*result)) *result = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent() {
  if (m_hEvent) CloseHandle(m_hEvent);
}
