// IMediaPosition over the stream: reports the transition's duration and stop time
// in seconds, and moves the running stream's start and stop.
#pragma once

#include "position.h"

class TransitionStream;

class StillMediaPosition : public CSourcePosition {
 public:
  // owner: the filter's controlling unknown, so references taken through
  // IMediaPosition count on the filter. lock: the filter's state lock.
  StillMediaPosition(TransitionStream* stream, LPCTSTR name, LPUNKNOWN owner, HRESULT* result,
                     CCritSec* lock);

  // Copies the stream's position, stop time and duration into the cache.
  void RefreshFromStream();
  // Copies only the stream's stop time: after a seek through the pin that moved it.
  void RefreshStop();

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override;
  HRESULT ChangeRate() override;

 private:
  void CopyFromStream();  // the caller holds the lock

  TransitionStream* const stream;  // not owned; lives as long as the filter
};
