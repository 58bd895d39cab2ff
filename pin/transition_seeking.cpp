/*
 * Serves the pin's seeking interface by translating between the stream's media times and the
 * format in use, media time or frames. The getters take one snapshot with ReadState and pass it
 * through InFormat. SetPositions goes the other way: it resolves the request in the format in use,
 * converts the outcome to media time, and only then moves the stream through SeekTo or
 * WriteStopTime. The object holds little state of its own, the format flag and the attached
 * position object, and leaves reference counting to the pin.
 */
#include "transition_seeking.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include "seek_positions.h"
#include "still_media_position.h"
#include "transition_pin.h"

using molvane::Positioning;

namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
constexpr double kOnlyRate = 1.0;

bool IsSupported(const GUID& format) {
  return format == TIME_FORMAT_MEDIA_TIME || format == TIME_FORMAT_FRAME;
}

// The cast needs Positioning's enumerators to have the same values as the AM_SEEKING positioning
// bits; the mask drops modifiers such as AM_SEEKING_ReturnTime.
Positioning PositioningOf(DWORD flags) {
  return static_cast<Positioning>(flags & AM_SEEKING_PositioningBitsMask);
}

// The stream's values in the format in use.
struct Values {
  LONGLONG current, stop, duration;
};

// All three values and the interval come from one State, so they agree with each other even if the
// stream moves on. Start and stop use different conversions, because one names a frame and the
// other counts frames.
Values InFormat(const TransitionStream::State& state, bool frames) {
  if (!frames) return {state.mediaPosition, state.stopTime, state.duration};
  const REFERENCE_TIME interval = state.frameInterval;
  return {molvane::MediaTimeToFrame(state.mediaPosition, interval),
          molvane::StopTimeToFrame(state.stopTime, interval),
          molvane::StopTimeToFrame(state.duration, interval)};
}

}  // namespace

// The pin builds this object as its own member, passing itself while still under construction, so
// the pointers are only stored here and not called through.
TransitionSeeking::TransitionSeeking(TransitionPin* pin, CCritSec* lock, CCritSec* controlLock)
    : pin(pin), lock(lock), controlLock(controlLock) {}

// SetPositions uses the pointer under this same lock, so once a detach returns, no refresh is
// still running on the old object.
void TransitionSeeking::AttachPositionObject(StillMediaPosition* position) {
  CAutoLock locked(lock);
  positionObject = position;
}

// The pin hands out this interface from its own NonDelegatingQueryInterface; asking the pin in
// return keeps one COM identity and one reference count for both.
HRESULT STDMETHODCALLTYPE TransitionSeeking::QueryInterface(REFIID iid, void** object) {
  return pin->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE TransitionSeeking::AddRef() { return pin->AddRef(); }

ULONG STDMETHODCALLTYPE TransitionSeeking::Release() { return pin->Release(); }

// Exchanging 0 for 0 never changes the flag; it is an atomic read that needs no lock, and the
// reason the field is mutable.
bool TransitionSeeking::UsingFrames() const { return InterlockedCompareExchange(&usingFrames, 0, 0) != 0; }

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = kCapabilities;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  const DWORD asked = *capabilities;
  *capabilities = asked & kCapabilities;
  // Asking for nothing gives S_OK, as the mask removes nothing. Asking for absolute seeking
  // together with an unsupported capability leaves the absolute bit and gives S_FALSE.
  if (*capabilities == asked) return S_OK;
  return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  return IsSupported(*format) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = UsingFrames() ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == (UsingFrames() ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  if (!IsSupported(*format)) return E_INVALIDARG;
  // One hold of the lock covers both the stopped test and the write, so the format does not change
  // on the strength of an outdated test.
  CAutoLock locked(lock);
  if (!pin->IsStopped()) return VFW_E_WRONG_STATE;
  InterlockedExchange(&usingFrames, *format == TIME_FORMAT_FRAME ? 1 : 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                               LONGLONG source, const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  // Read once, so that two null formats mean the same one even if the format changes during the
  // call.
  const GUID inUse = UsingFrames() ? TIME_FORMAT_FRAME : TIME_FORMAT_MEDIA_TIME;
  const GUID to = targetFormat ? *targetFormat : inUse;
  const GUID from = sourceFormat ? *sourceFormat : inUse;
  if (!IsSupported(to) || !IsSupported(from)) return E_INVALIDARG;
  // Equal formats copy the value as it is, with no range check and no rounding through the
  // interval.
  if (to == from) {
    *target = source;
    return S_OK;
  }
  const REFERENCE_TIME interval = pin->ReadState().frameInterval;
  if (to == TIME_FORMAT_FRAME) {
    *target = molvane::MediaTimeToFrame(source, interval);
    return S_OK;
  }
  REFERENCE_TIME time;
  if (!molvane::FrameToMediaTime(source, interval, &time)) return E_INVALIDARG;
  *target = time;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = InFormat(pin->ReadState(), UsingFrames()).duration;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  *stop = InFormat(pin->ReadState(), UsingFrames()).stop;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  *current = InFormat(pin->ReadState(), UsingFrames()).current;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (!current && !stop) return E_POINTER;
  // Both values come from a single snapshot; separate calls for start and stop could straddle a
  // seek.
  const Values values = InFormat(pin->ReadState(), UsingFrames());
  if (current) *current = values.current;
  if (stop) *stop = values.stop;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (!earliest && !latest) return E_POINTER;
  if (earliest) *earliest = 0;
  if (latest) *latest = InFormat(pin->ReadState(), UsingFrames()).duration;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::SetPositions(LONGLONG* current, DWORD currentFlags,
                                                          LONGLONG* stop, DWORD stopFlags) {
  const Positioning startPositioning = PositioningOf(currentFlags);
  const Positioning stopPositioning = PositioningOf(stopFlags);
  // A null pointer is an error only where its flags ask for a move; with no positioning, 0 stands
  // in for it in the request and is not used below.
  if ((startPositioning != Positioning::None && !current) || (stopPositioning != Positioning::None && !stop))
    return E_POINTER;
  // A seek waits for the worker: never on the worker's own thread.
  if (pin->OnWorkerThread()) return VFW_E_WRONG_STATE;

  CAutoLock locked(controlLock);
  const TransitionStream::State state = pin->ReadState();
  const bool frames = UsingFrames();
  const Values now = InFormat(state, frames);
  const molvane::SeekRequest request = {startPositioning, current ? *current : 0, stopPositioning,
                                        stop ? *stop : 0};
  LONGLONG newStart, newStop;
  // Resolved in the caller's units: in frames, a relative start of -5 with the stream at frame 25
  // gives frame 20, which is turned into media time below.
  if (!molvane::ResolveSeek(request, now.current, now.stop, &newStart, &newStop)) return E_INVALIDARG;

  // Back to media time; a value given in no way keeps its exact media time.
  REFERENCE_TIME start = state.mediaPosition, stopTime = state.stopTime;
  if (startPositioning != Positioning::None) {
    if (!frames)
      start = newStart;
    else if (!molvane::FrameToMediaTime(newStart, state.frameInterval, &start))
      return E_INVALIDARG;
  }
  // The stop has its own conversion, the counterpart of StopTimeToFrame in InFormat, because a
  // stop in frames is a count and not the index of a frame.
  if (stopPositioning != Positioning::None) {
    if (!frames)
      stopTime = newStop;
    else if (!molvane::StopFrameToTime(newStop, state.frameInterval, &stopTime))
      return E_INVALIDARG;
  }
  // Tested on the final media times and before anything is written, so a refusal leaves the stream
  // alone. It also covers a value the caller did not give: a new start of 30,000,000 against a
  // kept stop of 20,000,000 is refused. A stop equal to the start is allowed.
  if (start < 0 || stopTime < start) return E_INVALIDARG;

  HRESULT result = S_OK;
  // A new start carries the stop along in the same call, so the restarted run begins with both.
  // With neither given the stream is untouched, though the times may still be written back.
  if (startPositioning != Positioning::None) {
    result = pin->SeekTo(start, stopTime);
  } else if (stopPositioning != Positioning::None) {
    pin->WriteStopTime(stopTime);  // applies to the next end test, without a flush
  }
  // Only a stop given here reaches the position object's cache: the graph seeks the
  // start at every Stop, which must not replace a stop put through IMediaPosition.
  if (stopPositioning != Positioning::None) {
    // The state lock is taken only now that SeekTo's wait for the worker is over; held earlier, it
    // could block the worker being waited for. RefreshStop enters the same lock again, which a
    // critical section allows on the owning thread.
    CAutoLock attached(lock);
    if (positionObject) positionObject->RefreshStop();
  }
  // Written back in media time even when the caller seeks in frames. The inputs were copied into
  // the request earlier, so overwriting them here is harmless.
  if (current && (currentFlags & AM_SEEKING_ReturnTime)) *current = start;
  if (stop && (stopFlags & AM_SEEKING_ReturnTime)) *stop = stopTime;
  return result;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::SetRate(double rate) {
  // An exact comparison is enough, since 1.0 has an exact binary form; a rate of 1.001 is refused.
  return rate == kOnlyRate ? S_OK : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  *rate = kOnlyRate;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionSeeking::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}
