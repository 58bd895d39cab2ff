// CRefTime: a REFERENCE_TIME (100 ns units), as the filter base keeps its start time.
#pragma once

#include <strmif.h>
#include <windows.h>

class CRefTime {
 public:
  CRefTime() = default;
  CRefTime(REFERENCE_TIME time) : m_time(time) {}  // NOLINT: converts like the value it holds
  operator REFERENCE_TIME() const { return m_time; }
  CRefTime& operator=(REFERENCE_TIME time) {
    m_time = time;
    return *this;
  }
  REFERENCE_TIME m_time = 0;
};
