// A source in one of Wine's filter graphs: source -> Sample Grabber -> Null Renderer,
// connected as the caller asks, with a SampleRecorder on the grabber.
#pragma once

#include <dshow.h>
#include <qedit.h>
#include <windows.h>

#include "com_support.h"
#include "directshow_support.h"
#include "sample_recorder.h"

namespace molvane::testing {

// How each pair of pins is joined.
enum class Connection {
  Direct,        // IFilterGraph::ConnectDirect: these two pins, no other filter
  GraphBuilder,  // IGraphBuilder::Connect: the graph may place filters between them
};

// Whether the Sample Grabber stands between source and renderer.
enum class Grabber { Included, LeftOut };

class GrabberGraph {
 public:
  GrabberGraph() = default;
  GrabberGraph(const GrabberGraph&) = delete;
  GrabberGraph& operator=(const GrabberGraph&) = delete;
  ~GrabberGraph() { Release(); }

  // Builds the graph around source, which the graph holds from then on: S_OK, or the
  // first step's failure, which FailedStep() names. The graph runs on the process's
  // one system clock (SharedSystemClock), never on a clock of its own: the last
  // Release of Wine's system clock, when the graph lets its own go right after a
  // clocked renderer stopped, now and then waits forever for the clock's thread.
  // RemoveClock() after Build for a graph without one. `first`, if given, joins the
  // graph before every other filter (the graph visits its filters in that order).
  HRESULT Build(IBaseFilter* source, Connection connection = Connection::Direct,
                Grabber withGrabber = Grabber::Included, IBaseFilter* first = nullptr) {
    HRESULT result = S_OK;
    const auto failed = [&](HRESULT stepResult, const char* name) {
      if (SUCCEEDED(stepResult)) return false;
      result = stepResult;
      failedStep_ = name;
      return true;
    };
    if (failed(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), "creating the graph") ||
        failed(graph->QueryInterface(IID_IMediaControl, &control), "IMediaControl") ||
        failed(graph->QueryInterface(IID_IMediaEvent, &events), "IMediaEvent") ||
        failed(graph->QueryInterface(IID_IMediaFilter, &mediaFilter), "IMediaFilter") ||
        failed(CreateInstance(kClsidNullRenderer, IID_IBaseFilter, renderer), "creating the Null Renderer") ||
        (first && failed(graph->AddFilter(first, L"First"), "adding the first filter")) ||
        failed(graph->AddFilter(source, L"Source"), "adding the source")) {
      return result;
    }
    source_ = source;
    if (failed(graph->AddFilter(renderer.Get(), L"Renderer"), "adding the renderer")) return result;
    if (withGrabber == Grabber::LeftOut) {
      failed(Join(source, renderer.Get(), connection), "connecting the source to the renderer") ||
          failed(UseSharedClock(), "setting the process's clock");
      return result;
    }
    if (failed(CreateInstance(kClsidSampleGrabber, IID_IBaseFilter, grabberFilter),
               "creating the Sample Grabber") ||
        failed(grabberFilter->QueryInterface(IID_ISampleGrabber, &grabber), "ISampleGrabber") ||
        failed(grabber->SetCallback(&recorder, 0), "setting the grabber's callback") ||
        failed(graph->AddFilter(grabberFilter.Get(), L"Grabber"), "adding the grabber") ||
        failed(Join(source, grabberFilter.Get(), connection), "connecting the source to the grabber")) {
      return result;
    }
    failed(Join(grabberFilter.Get(), renderer.Get(), connection), "connecting the grabber to the renderer") ||
        failed(UseSharedClock(), "setting the process's clock");
    return result;
  }
  const char* FailedStep() const { return failedStep_; }

  // The graph's clock; with none (nullptr) samples go through as fast as they are
  // made. Set once every filter is in: the graph hands its clock only to its filters.
  HRESULT SetClock(IReferenceClock* clock) { return mediaFilter->SetSyncSource(clock); }
  void RemoveClock() { SetClock(nullptr); }
  // The process's one system clock (see SharedSystemClock).
  HRESULT UseSharedClock() { return SetClock(SharedSystemClock()); }

  // Runs until the run ends or timeoutMs passes: the event that ended it, 0 when
  // none came, -1 when the graph would not run.
  long RunToCompletion(DWORD timeoutMs = 20000) {
    if (FAILED(control->Run())) return -1;
    return WaitForEnd(timeoutMs);
  }
  // The first completion or abort within timeoutMs, or 0.
  long WaitForEnd(DWORD timeoutMs) { return WaitForGraphEvent(events.Get(), kEndEvents, timeoutMs); }

  // Stops the graph, then each filter directly: after a Run that failed part way,
  // Wine's graph may count itself stopped with some filters left paused, and a
  // filter that is not stopped never leaves the graph when it is released.
  void Stop() {
    if (control) control->Stop();
    for (IBaseFilter* filter : {renderer.Get(), grabberFilter.Get(), source_})
      if (filter != nullptr) filter->Stop();
  }
  // Stops the graph and releases it with every filter in it.
  void Release() {
    Stop();
    events.Reset();
    control.Reset();
    mediaFilter.Reset();
    grabber.Reset();
    grabberFilter.Reset();
    renderer.Reset();
    graph.Reset();
    source_ = nullptr;
  }

  // Lets go of everything but the graph, unstopped, and hands the caller the one
  // reference left on it: whoever releases that releases the graph and its filters.
  // The recorder stays here, so this object must outlive the graph.
  IGraphBuilder* HandOver() {
    events.Reset();
    control.Reset();
    mediaFilter.Reset();
    grabber.Reset();
    grabberFilter.Reset();
    renderer.Reset();
    source_ = nullptr;
    return graph.Detach();
  }

  SampleRecorder recorder;  // first in, last out: the grabber calls it until released
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaFilter> mediaFilter;
  ComPtr<IBaseFilter> grabberFilter, renderer;
  ComPtr<ISampleGrabber> grabber;

 private:
  HRESULT Join(IBaseFilter* from, IBaseFilter* to, Connection connection) {
    const ComPtr<IPin> output = FindPin(from, PINDIR_OUTPUT), input = FindPin(to, PINDIR_INPUT);
    if (!output || !input) return VFW_E_NOT_FOUND;
    return connection == Connection::Direct ? graph->ConnectDirect(output.Get(), input.Get(), nullptr)
                                            : graph->Connect(output.Get(), input.Get());
  }

  const char* failedStep_ = nullptr;
  IBaseFilter* source_ = nullptr;  // once in the graph, which holds it
};

}  // namespace molvane::testing
