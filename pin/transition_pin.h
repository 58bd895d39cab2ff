// The filter's output pin: the transition stream with its part in a connection,
// the type it offers, the proposals it accepts, the type it records and the
// buffers it asks for.
#pragma once

#include "transition_stream.h"

class TransitionPin : public TransitionStream {
 public:
  using TransitionStream::TransitionStream;

  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};
