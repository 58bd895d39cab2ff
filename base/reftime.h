// CRefTime: a REFERENCE_TIME (100 ns units) with the conversions the filter base uses.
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
  LONG Millisecs() const { return static_cast<LONG>(m_time / kUnitsPerMillisecond); }

  static constexpr REFERENCE_TIME kUnitsPerMillisecond = 10000;

  REFERENCE_TIME m_time = 0;
};
