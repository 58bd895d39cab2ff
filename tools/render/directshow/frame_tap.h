// The Sample Grabber's callback: counts the frames that pass and hands each one, with
// its media start time, to a consumer (PNG files, the contact sheet).
#pragma once

#include <dshow.h>
#include <qedit.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "molvane.h"

namespace molvane::render {

// {C1F400A0-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kSampleGrabberClassId = {
    0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// {C1F400A4-3F08-11D3-9F0B-006008039E37}
constexpr CLSID kNullRendererClassId = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

class FrameTap final : public ISampleGrabberCB {
 public:
  // Called on the streaming thread for every frame, in order; a failure is kept and
  // reported after the run (the frame still passes on downstream).
  using Consumer = std::function<HRESULT(int index, long long mediaStart, const std::uint8_t* frame)>;

  // Starts with one reference.
  // frameBytes: the size of every frame; a shorter sample is a failure.
  explicit FrameTap(Consumer consumer, std::size_t frameBytes = MOLVANE_FRAME_BYTES)
      : consumer_(std::move(consumer)), frameBytes_(frameBytes) {}

  int FramesSeen() const { return static_cast<int>(framesSeen_); }
  // Passes over frames until one marked as a discontinuity, the first after a seek.
  void SkipUntilDiscontinuity() { InterlockedExchange(&skipping_, 1); }
  HRESULT FirstFailure() const { return firstFailure_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
  STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override;

 private:
  LONG references_ = 1;
  Consumer consumer_;
  std::size_t frameBytes_;
  volatile LONG framesSeen_ = 0;
  volatile LONG skipping_ = 0;
  HRESULT firstFailure_ = S_OK;
};

}  // namespace molvane::render
