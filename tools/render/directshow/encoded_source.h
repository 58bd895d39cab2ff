// A source filter with one output pin that sends on the frames handed to it: the way
// every frame reaches the AVI Mux, in whichever coding the video is written. The render's
// own source feeds the Sample Grabber and a Null Renderer; each frame the tap sees is
// encoded (or passed as it is) and delivered here, on the same streaming thread, stamped
// n * interval to (n + 1) * interval.
//
// Wine's AVI Mux lets go of its output stream when it stops and a sample that arrives
// then is written through nothing: the process faults. The graph stops the mux before
// its upstream filters, so StopDelivering closes this source first, while the mux still
// runs. Nor may a sample reach the mux before it pauses: the graph pauses this source
// after the mux, but the render's own source perhaps before either, so a frame that
// comes while this source is stopped waits for its pause.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "one_pin_filter.h"
#include "push_output_pin.h"

namespace molvane::render {

// {3C1A7E52-8D40-4B6F-9E31-27C54F0B9A18}
constexpr CLSID kEncodedSourceClassId = {
    0x3c1a7e52, 0x8d40, 0x4b6f, {0x9e, 0x31, 0x27, 0xc5, 0x4f, 0x0b, 0x9a, 0x18}};
constexpr const wchar_t* kEncodedSourcePinName = L"Out";

constexpr DWORD kPauseWaitMilliseconds = 30000;

class EncodedFrameSource final : public OnePinFilter {
 public:
  // A stream of frames of the media type (copied; a FORMAT_VideoInfo block, whose
  // AvgTimePerFrame stamps them); largestFrame bounds one frame's bytes; coding names the
  // stream in messages ("Motion-JPEG"). Starts with one reference.
  EncodedFrameSource(const AM_MEDIA_TYPE& type, long largestFrame, const char* coding);
  // A stream of another type (a music track's, one frame's samples a delivery), stamped as
  // the frames it goes with, `interval` apart, from an allocator of `buffers` buffers.
  EncodedFrameSource(const AM_MEDIA_TYPE& type, REFERENCE_TIME interval, long buffers, long largestFrame,
                     const char* coding);

  const char* Coding() const { return coding_; }

  // Sends one frame downstream, first waiting (up to kPauseWaitMilliseconds) for the
  // filter to pause when it is stopped; fails when the frame is larger than largestFrame,
  // when the filter stays stopped or downstream refuses the frame. S_FALSE, with nothing
  // sent, once StopDelivering was called: the run is ending and the frame is not wanted.
  HRESULT Deliver(int index, const std::uint8_t* frame, std::size_t size);
  HRESULT DeliverEndOfStream();
  // Ends delivery before the graph stops: waits for a delivery on its way downstream to
  // return, and frees one waiting for a buffer. Later deliveries are dropped until the
  // filter pauses from stopped again.
  void StopDelivering();

 private:
  ~EncodedFrameSource() override;
  IPin* Pin() override;
  HRESULT OnStop() override;
  HRESULT OnPauseFromStopped() override;

  REFERENCE_TIME interval_;
  long largestFrame_;
  const char* coding_;
  PushOutputPin* pin_;
  CRITICAL_SECTION deliveryLock_;  // held for one whole delivery
  std::atomic<bool> delivering_{true};
  HANDLE paused_;             // manual reset: set from the pause to the stop
  HANDLE stoppedDelivering_;  // manual reset: set by StopDelivering until the next pause
};

}  // namespace molvane::render
