// A test-only push source in plain COM: one output pin offering the Molvane filter's
// media type (320 x 240 RGB24, bottom-up), pushing a fixed list of frames stamped
// like the filter's (stream and media times n * interval to (n + 1) * interval), then
// end-of-stream. It stands in for the filter while the renderer's graph is tested.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "one_pin_filter.h"
#include "push_output_pin.h"

namespace molvane::testing {

class PatternSource final : public render::OnePinFilter {
 public:
  // Starts with one reference.
  PatternSource(std::vector<std::vector<std::uint8_t>> frames, REFERENCE_TIME interval);
  // Whether its pin's connection runs on our own allocator rather than the peer's.
  bool UsesOwnAllocator() const { return pin_->UsesOwnAllocator(); }

 private:
  ~PatternSource() override;
  IPin* Pin() override;
  HRESULT OnStop() override;
  HRESULT OnPauseFromStopped() override;
  static DWORD WINAPI Push(void* source);

  std::vector<std::vector<std::uint8_t>> frames_;
  REFERENCE_TIME interval_;
  HANDLE worker_ = nullptr;  // touched only by the graph's thread, in state changes
  render::PushOutputPin* pin_;
};

}  // namespace molvane::testing
