// Running our filter in a real Wine filter graph: a Sample Grabber records every
// sample that reaches it and a Null Renderer ends the chain.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <mutex>
#include <vector>

#include "com_support.h"
#include "directshow_support.h"

namespace molvane::testing {

struct GrabbedSample {
  REFERENCE_TIME start, end, mediaStart, mediaEnd;
  std::vector<BYTE> bytes;
  bool discontinuity;
};

// Keeps a copy of every sample the grabber sees.
class SampleRecorder : public ISampleGrabberCB {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
      *object = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    GrabbedSample grabbed = {};
    sample->GetTime(&grabbed.start, &grabbed.end);
    sample->GetMediaTime(&grabbed.mediaStart, &grabbed.mediaEnd);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    grabbed.bytes.assign(data, data + sample->GetActualDataLength());
    grabbed.discontinuity = sample->IsDiscontinuity() == S_OK;
    std::lock_guard<std::mutex> lock(mutex);
    samples.push_back(std::move(grabbed));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

  std::vector<GrabbedSample> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(samples);
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return samples.size();
  }

 private:
  std::mutex mutex;
  std::vector<GrabbedSample> samples;
};

// A graph of source -> Sample Grabber -> Null Renderer.
class GrabberGraph {
 public:
  // Builds the graph; false (with a gtest failure) when any step fails.
  bool Build(IBaseFilter* source) {
    if (FAILED(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph))) return Fail("graph");
    graph->QueryInterface(IID_IMediaControl, control.PutVoid());
    graph->QueryInterface(IID_IMediaEvent, events.PutVoid());
    graph->QueryInterface(IID_IMediaFilter, mediaFilter.PutVoid());
    if (FAILED(CreateInstance(kClsidSampleGrabber, IID_IBaseFilter, grabberFilter))) return Fail("grabber");
    if (FAILED(CreateInstance(kClsidNullRenderer, IID_IBaseFilter, renderer))) return Fail("renderer");
    grabberFilter->QueryInterface(IID_ISampleGrabber, grabber.PutVoid());
    grabber->SetCallback(&recorder, 0);
    if (FAILED(graph->AddFilter(source, L"Transition"))) return Fail("add source");
    if (FAILED(graph->AddFilter(grabberFilter.Get(), L"Grabber"))) return Fail("add grabber");
    if (FAILED(graph->AddFilter(renderer.Get(), L"Renderer"))) return Fail("add renderer");
    if (FAILED(Connect(source, grabberFilter.Get()))) return Fail("connect source");
    if (FAILED(Connect(grabberFilter.Get(), renderer.Get()))) return Fail("connect renderer");
    return true;
  }

  // Renders with no reference clock: samples go through as fast as they are made.
  void RemoveClock() { mediaFilter->SetSyncSource(nullptr); }
  // Renders against the process's one system clock.
  void UseSharedClock() { mediaFilter->SetSyncSource(SharedSystemClock()); }

  // Runs until the graph reports completion or timeoutMs passes; the event seen.
  long RunToCompletion(DWORD timeoutMs = 20000) {
    if (FAILED(control->Run())) return -1;
    return WaitForEvent(timeoutMs);
  }

  // The first completion or abort event within timeoutMs, or 0.
  long WaitForEvent(DWORD timeoutMs) {
    const DWORD deadline = GetTickCount() + timeoutMs;
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
      long code = 0;
      LONG_PTR first = 0, second = 0;
      if (events->GetEvent(&code, &first, &second, 50) == S_OK) {
        events->FreeEventParams(code, first, second);
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) return code;
      }
    }
    return 0;
  }

  void Stop() {
    if (control) control->Stop();
  }

  static HRESULT Connect(IBaseFilter* from, IBaseFilter* to);

  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaFilter> mediaFilter;
  ComPtr<IBaseFilter> grabberFilter, renderer;
  ComPtr<ISampleGrabber> grabber;
  SampleRecorder recorder;

 private:
  bool Fail(const char* step) {
    ADD_FAILURE() << "building the graph failed at: " << step;
    return false;
  }
};

inline HRESULT GrabberGraph::Connect(IBaseFilter* from, IBaseFilter* to) {
  ComPtr<IPin> output = FindPin(from, PINDIR_OUTPUT), input = FindPin(to, PINDIR_INPUT);
  if (!output || !input) return E_FAIL;
  FILTER_INFO info = {};
  from->QueryFilterInfo(&info);
  HRESULT result = info.pGraph ? info.pGraph->ConnectDirect(output.Get(), input.Get(), nullptr) : E_FAIL;
  if (info.pGraph) info.pGraph->Release();
  return result;
}

}  // namespace molvane::testing
