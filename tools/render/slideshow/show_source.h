// The source of a slideshow's one output graph: a filter of the tool's own with one
// output pin, offering the media type of the Molvane filter's frames, into which a
// producer pushes every frame of the show restamped on one continuous timeline. The
// producer runs on the source's own thread from the moment the graph pauses; when it
// returns success the source ends the stream, on failure it reports EC_ERRORABORT.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <functional>

#include "one_pin_filter.h"
#include "push_output_pin.h"

namespace molvane::render {

// {5D0E6C31-8B7A-4F19-9E64-2C3A71B0D4E8}
constexpr CLSID kShowSourceClassId = {
    0x5d0e6c31, 0x8b7a, 0x4f19, {0x9e, 0x64, 0x2c, 0x3a, 0x71, 0xb0, 0xd4, 0xe8}};
constexpr const wchar_t* kShowSourcePinName = L"Out";
// How long a stop waits for the producer to notice that its frames are no longer taken.
constexpr DWORD kShowStopTimeoutMilliseconds = 60000;

class ShowSource final : public OnePinFilter {
 public:
  using Producer = std::function<HRESULT(ShowSource* source)>;

  // type: the frames' media type (copied; its lSampleSize is the bytes of a frame). One reference.
  static HRESULT Create(const AM_MEDIA_TYPE& type, Producer producer, ShowSource** source);

  // On the producer's thread: one frame into a buffer of the downstream allocator, with
  // stream and media times start to end, delivered downstream. Fails once the graph stops.
  HRESULT Deliver(const std::uint8_t* frame, REFERENCE_TIME start, REFERENCE_TIME end);

 private:
  ShowSource(Producer producer);
  ~ShowSource() override;
  IPin* Pin() override;
  HRESULT OnStop() override;
  HRESULT OnPauseFromStopped() override;
  static DWORD WINAPI Produce(void* source);

  Producer producer_;
  long frameBytes_ = 0;
  PushOutputPin* pin_ = nullptr;
  HANDLE worker_ = nullptr;  // touched only by the graph's thread, in state changes
};

}  // namespace molvane::render
