// IMediaSeeking on the output pin: the interface through which the graph's
// renderers pass an application's seeks upstream. It reads and writes the stream
// fields the position object mirrors, so a value set through either interface is
// read back through the other.
//
// Stopped, a seek is checked and stored, and read back until the next run begins;
// every run still starts at media time 0 with the stop at the duration (the graph
// manager itself seeks its renderers to its current position on every Stop). To
// start elsewhere an application pauses, seeks, then runs. Paused or running, a new
// start flushes downstream and restarts the run there; a new stop alone applies to
// the running stream without a flush.
//
// The readers take the stream's lock alone: the graph answers a renderer's
// end-of-stream on the worker's thread and may ask for the stop position there.
// SetTimeFormat and AttachPositionObject take the filter's state lock, which no one
// holds while waiting for the worker. SetPositions takes the control lock instead,
// so that a seek reads, resolves and restarts in one step: it waits for the worker,
// and must not hold a lock that the worker's way downstream may need.
#pragma once

#include <dshow.h>
#include <windows.h>

#include "critsec.h"

class StillMediaPosition;
class TransitionPin;

class TransitionSeeking : public IMediaSeeking {
 public:
  // pin: the output pin, whose references (and so the filter's) this interface
  // takes. lock: the filter's state lock; controlLock: its control lock.
  TransitionSeeking(TransitionPin* pin, CCritSec* lock, CCritSec* controlLock);
  TransitionSeeking(const TransitionSeeking&) = delete;
  TransitionSeeking& operator=(const TransitionSeeking&) = delete;

  // The position object whose cached stop follows every accepted seek of the stop;
  // null detaches it.
  void AttachPositionObject(StillMediaPosition* position);

  // IUnknown: the pin's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override;
  // S_OK when all asked for are supported, S_FALSE when some, E_FAIL when none;
  // leaves the supported ones in *capabilities.
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) override;

  // TIME_FORMAT_MEDIA_TIME (preferred, the default) and TIME_FORMAT_FRAME.
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
  // Only while stopped (VFW_E_WRONG_STATE otherwise).
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
  // A null format is the one in use.
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                              const GUID* sourceFormat) override;

  // In the format in use. In frames the duration and the stop count the frames
  // delivered up to them.
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
  // The media time of the next frame.
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
  // Either pointer may be null, not both.
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;

  // Absolute, relative, incremental (the stop only) or no positioning; every frame
  // is a key frame; AM_SEEKING_ReturnTime writes the new position back in 100 ns
  // units. A start below 0, a stop below the start or a sum outside the 64-bit range
  // is refused with E_INVALIDARG and changes nothing; so is every seek from the
  // worker's own thread, with VFW_E_WRONG_STATE.
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override;

  // Rate 1.0 only: any other is refused with E_NOTIMPL, as IMediaPosition refuses it.
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override;  // 0

 private:
  bool UsingFrames() const;

  TransitionPin* const pin;  // owns this object
  CCritSec* const lock;
  CCritSec* const controlLock;
  StillMediaPosition* positionObject = nullptr;  // not owned; under the lock
  // TIME_FORMAT_FRAME when 1, else TIME_FORMAT_MEDIA_TIME. Written under the lock
  // while stopped, read without it.
  mutable volatile LONG usingFrames = 0;
};
