// A source filter with one output pin that sends on compressed frames handed to it: the
// way Motion-JPEG frames reach the AVI Mux. The render's own source feeds the Sample
// Grabber and a Null Renderer; each frame the tap sees is encoded and delivered here, on
// the same streaming thread, stamped n * interval to (n + 1) * interval.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "one_pin_filter.h"

namespace molvane::render {

// {3C1A7E52-8D40-4B6F-9E31-27C54F0B9A18}
constexpr CLSID kEncodedSourceClassId = {
    0x3c1a7e52, 0x8d40, 0x4b6f, {0x9e, 0x31, 0x27, 0xc5, 0x4f, 0x0b, 0x9a, 0x18}};
constexpr const wchar_t* kEncodedSourcePinName = L"Out";

class EncodedFrameSource final : public OnePinFilter {
 public:
  // A Motion-JPEG stream of width x height frames; largestFrame bounds one frame's
  // bytes. Starts with one reference.
  EncodedFrameSource(REFERENCE_TIME interval, LONG width, LONG height, long largestFrame);

  // Sends one frame downstream; fails when the frame is larger than largestFrame, when
  // the filter is stopped or downstream refuses it.
  HRESULT Deliver(int index, const std::vector<std::uint8_t>& frame);
  HRESULT DeliverEndOfStream();

 private:
  class OutputPin;
  ~EncodedFrameSource() override;
  IPin* Pin() override;
  HRESULT OnStop() override;
  HRESULT OnPauseFromStopped() override;

  REFERENCE_TIME interval_;
  long largestFrame_;
  OutputPin* pin_;
};

}  // namespace molvane::render
