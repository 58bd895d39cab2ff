// The filter's output pin: the transition stream with its part in a connection,
// the type it offers, the proposals it accepts, the type it records, the buffers
// it asks for, and the seeking interface the graph's renderers reach it through.
#pragma once

#include "transition_seeking.h"
#include "transition_stream.h"
#include "transition_stream_config.h"

class StillMediaPosition;

class TransitionPin : public TransitionStream {
 public:
  using TransitionStream::TransitionStream;

  // IMediaSeeking and IAMStreamConfig besides the base pin's interfaces.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  // The position object a seek through IMediaSeeking refreshes; null detaches it.
  void AttachPositionObject(StillMediaPosition* position) { seeking.AttachPositionObject(position); }

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  TransitionSeeking seeking{this, m_pLock, m_pFilter->pControlLock()};
  TransitionStreamConfig streamConfig{this, m_pLock};  // IAMStreamConfig
};
