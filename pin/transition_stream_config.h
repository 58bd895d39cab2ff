// IAMStreamConfig on the output pin: how generic clients and graph editors see and
// choose a source pin's size, depth and rate. It works on the same state as
// ITransitionFormat: the frame format and the interval of the stream, so a value
// set through either interface is read back through the other.
//
// Two capabilities, RGB24 and RGB32, at any size from 1 x 1 to 8192 x 8192 and any
// interval from 1 ms to 10 s. SetFormat is a state change like SetFrameFormat,
// allowed only while the filter is stopped; on a connected pin it asks the peer
// (QueryAccept) and, if the peer takes the new type, has the graph remake the
// connection (IFilterGraph2::ReconnectEx), with the filter's state lock released:
// the graph's calls into the pin take that lock themselves. The getters take no
// lock that a stop or a seek holds while it waits for the worker.
#pragma once

#include <dshow.h>
#include <windows.h>

#include "critsec.h"
#include "media_type.h"

class TransitionPin;

class TransitionStreamConfig : public IAMStreamConfig {
 public:
  // pin: the output pin, whose references (and so the filter's) this interface
  // takes. lock: the filter's state lock.
  TransitionStreamConfig(TransitionPin* pin, CCritSec* lock) : pin(pin), lock(lock) {}
  TransitionStreamConfig(const TransitionStreamConfig&) = delete;
  TransitionStreamConfig& operator=(const TransitionStreamConfig&) = delete;

  // IUnknown: the pin's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
  HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

  // The connection type as the pin stores it, kept here for GetFormat, which must
  // not wait for the state lock. Copied into a block of our own, so storing a
  // connection allocates nothing more; a type whose block is larger than a VIDEOINFO
  // is not kept, and GetFormat then builds the type of the format in force.
  void RecordConnectionType(const CMediaType& type);

 private:
  struct Request;
  HRESULT RemakeConnection(IPin* peer, const CMediaType& wanted, const CMediaType& connected,
                           const Request& request);

  TransitionPin* const pin;  // owns this object
  CCritSec* const lock;
  CCritSec connectionTypeLock;  // guards the three below; held only to copy them
  bool hasConnectionType = false;
  AM_MEDIA_TYPE connectionType = {};  // its block is connectionFormat; no pUnk
  BYTE connectionFormat[sizeof(VIDEOINFO)] = {};
};
