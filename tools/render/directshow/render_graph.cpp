#include "render_graph.h"

#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

std::string FilterName(IBaseFilter* filter) {
  FILTER_INFO info = {};
  if (FAILED(filter->QueryFilterInfo(&info))) return "?";
  if (info.pGraph != nullptr) info.pGraph->Release();
  return Utf8(info.achName);
}

}  // namespace

HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
  *pin = nullptr;
  ComPtr<IEnumPins> pins;
  HRESULT result = filter->EnumPins(&pins);
  if (FAILED(result)) return result;
  for (ComPtr<IPin> candidate; pins->Next(1, &candidate, nullptr) == S_OK;) {
    PIN_DIRECTION candidateDirection;
    ComPtr<IPin> peer;
    if (SUCCEEDED(candidate->QueryDirection(&candidateDirection)) && candidateDirection == direction &&
        candidate->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) {
      *pin = candidate.Detach();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

RenderGraph::~RenderGraph() { TearDown(); }

// A filter that is not stopped never leaves the graph: stop each one directly first.
void RenderGraph::StopDelivering() {
  if (encoded_ != nullptr) encoded_->StopDelivering();
  if (audio_ != nullptr) audio_->StopDelivering();
}

void RenderGraph::TearDown() {
  if (!graph_) return;
  StopDelivering();
  ComPtr<IMediaControl> control;
  if (SUCCEEDED(graph_.As(&control))) control->Stop();
  bool allStopped = true;
  for (const ComPtr<IBaseFilter>& filter : filters_) {
    FILTER_STATE state = State_Stopped;
    allStopped = SUCCEEDED(filter->Stop()) && SUCCEEDED(filter->GetState(0, &state)) &&
                 state == State_Stopped && allStopped;
  }
  if (!allStopped) {
    // Wine's graph tries forever to take out a filter that refuses to stop: the graph
    // and its filters are let go without a release, for the process's end to reclaim.
    static_cast<void>(graph_.Detach());
    for (ComPtr<IBaseFilter>& filter : filters_) static_cast<void>(filter.Detach());
    static_cast<void>(source_.Detach());
    static_cast<void>(terminal_.Detach());
    static_cast<void>(renderer_.Detach());
    static_cast<void>(control.Detach());
    filters_.clear();
    return;
  }
  for (const ComPtr<IBaseFilter>& filter : filters_) graph_->RemoveFilter(filter.Get());
  filters_.clear();
  source_.Reset();
  terminal_.Reset();
  renderer_.Reset();
  graph_.Reset();
}

HRESULT RenderGraph::Add(IBaseFilter* filter, const wchar_t* name, std::string* error) {
  HRESULT result = graph_->AddFilter(filter, name);
  if (FAILED(result)) {
    *error = "cannot add the " + Utf8(name) + " to the graph: " + DescribeResult(result);
    return result;
  }
  filters_.emplace_back(filter);
  return S_OK;
}

HRESULT RenderGraph::AddNew(REFCLSID classId, const wchar_t* name, ComPtr<IBaseFilter>* filter,
                            std::string* error) {
  HRESULT result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(filter->ReleaseAndGetAddressOf()));
  if (FAILED(result)) {
    *error = "the system's " + Utf8(name) + " is not available: " + DescribeResult(result);
    return result;
  }
  return Add(filter->Get(), name, error);
}

HRESULT RenderGraph::Connect(IBaseFilter* from, IBaseFilter* to, std::string* error,
                             ComPtr<IPin>* connected) {
  ComPtr<IPin> output, input;
  HRESULT result = FindFreePin(from, PINDIR_OUTPUT, &output);
  if (SUCCEEDED(result)) result = FindFreePin(to, PINDIR_INPUT, &input);
  if (SUCCEEDED(result)) result = graph_->ConnectDirect(output.Get(), input.Get(), nullptr);
  if (FAILED(result)) {
    *error = "cannot connect the " + FilterName(from) + " to the " + FilterName(to) + ": " +
             DescribeResult(result);
  } else if (connected != nullptr) {
    *connected = input;
  }
  return result;
}

HRESULT RenderGraph::AddGrabber(const GraphRequest& request, ComPtr<IBaseFilter>* grabber,
                                std::string* error) {
  HRESULT result = AddNew(kSampleGrabberClassId, L"Sample Grabber", grabber, error);
  if (FAILED(result)) return result;
  ComPtr<ISampleGrabber> grabbing;
  result = grabber->As(&grabbing);
  AM_MEDIA_TYPE wanted = {};
  wanted.majortype = MEDIATYPE_Video;
  wanted.subtype = request.subtype;
  if (SUCCEEDED(result)) result = grabbing->SetMediaType(&wanted);
  if (SUCCEEDED(result)) result = grabbing->SetBufferSamples(FALSE);
  if (SUCCEEDED(result)) result = grabbing->SetOneShot(FALSE);
  if (SUCCEEDED(result)) result = grabbing->SetCallback(request.tap, 0);
  if (FAILED(result)) *error = "cannot set up the Sample Grabber: " + DescribeResult(result);
  return result;
}

// encoded (and audio) -> AVI Mux -> sink.
HRESULT RenderGraph::AddVideo(const GraphRequest& request, std::string* error) {
  FileSinkFilter* sink = request.sink;
  EncodedFrameSource* encoded = request.encoded;
  ComPtr<IBaseFilter> mux;
  HRESULT result = AddNew(CLSID_AviDest, L"AVI Mux", &mux, error);
  if (FAILED(result)) return result;
  // The mux writes each frame as it comes only when fully interleaved.
  ComPtr<IConfigInterleaving> interleaving;
  result = mux.As(&interleaving);
  if (SUCCEEDED(result)) result = interleaving->put_Mode(INTERLEAVE_FULL);
  if (FAILED(result)) {
    *error = "cannot set the AVI Mux to full interleaving: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = Add(sink, L"File Sink", error))) return result;
  // The mux finds its allocator only once its output is connected.
  if (FAILED(result = Connect(mux.Get(), sink, error))) return result;
  if (FAILED(result = Add(encoded, L"Frame Source", error))) return result;
  if (FAILED(result = Connect(encoded, mux.Get(), error))) return result;
  // The mux offers an input more once one is connected: the track is its second stream.
  if (request.audio != nullptr) {
    if (FAILED(result = Add(request.audio, L"Audio Source", error))) return result;
    if (FAILED(result = Connect(request.audio, mux.Get(), error))) {
      // Wine's mux takes video streams alone.
      *error = "the system's AVI Mux takes no sound stream (" + DescribeResult(result) +
               "): write --out FILE.y4m, whose track goes into FILE.wav beside it";
      return result;
    }
    audio_ = request.audio;
  }
  sink_ = sink;
  encoded_ = encoded;
  terminal_ = sink;
  return S_OK;
}

HRESULT RenderGraph::Build(const GraphRequest& request, std::string* error) {
  HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(graph_.ReleaseAndGetAddressOf()));
  if (FAILED(result)) {
    *error = "the system's filter graph manager is not available: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = Add(request.source, request.sourceName, error))) return result;
  source_ = request.source;
  tap_ = request.tap;

  ComPtr<IBaseFilter> grabber;
  if (FAILED(result = AddGrabber(request, &grabber, error))) return result;
  ComPtr<IBaseFilter> renderer;
  if (FAILED(result = AddNew(kNullRendererClassId, L"Null Renderer", &renderer, error))) return result;
  renderer_ = renderer;
  if (FAILED(result = Connect(request.source, grabber.Get(), error))) return result;
  if (FAILED(result = Connect(grabber.Get(), renderer.Get(), error))) return result;
  terminal_ = renderer;

  if ((request.sink == nullptr) != (request.encoded == nullptr)) {
    *error = "a video needs both its file sink and its frame source";
    return E_INVALIDARG;
  }
  if (request.sink != nullptr && FAILED(result = AddVideo(request, error))) return result;

  // With a clock, frames pushed while paused and the realignment at Run give stream
  // times that go backwards, which the mux refuses; without one the graph runs flat out.
  ComPtr<IMediaFilter> timing;
  result = graph_.As(&timing);
  if (SUCCEEDED(result)) result = timing->SetSyncSource(nullptr);
  if (FAILED(result)) {
    *error = "cannot take the reference clock out of the graph: " + DescribeResult(result);
    return result;
  }
  return S_OK;
}

// A run always starts at 0: pause, seek, then run. The frames of the pause before the
// seek are flushed; the tap waits for the first one of the range, so neither the files
// nor the mux's frame source see them. The graph passes the seek through the Null
// Renderer to the source's pin.
HRESULT RenderGraph::SeekTo(IMediaControl* control, REFERENCE_TIME start, REFERENCE_TIME stop,
                            std::string* error) {
  tap_->SkipUntilDiscontinuity();
  HRESULT result = control->Pause();
  OAFilterState state;
  if (SUCCEEDED(result)) result = control->GetState(kStallTimeoutMilliseconds, &state);
  if (SUCCEEDED(result)) {
    ComPtr<IMediaSeeking> seeking;
    result = graph_.As(&seeking);
    LONGLONG from = start, to = stop;
    if (SUCCEEDED(result))
      result =
          seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning);
  }
  if (FAILED(result)) *error = "the graph cannot seek to the range: " + DescribeResult(result);
  return result;
}

HRESULT RenderGraph::Run(const GraphRun& run, std::string* error) {
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  HRESULT result = graph_.As(&control);
  if (SUCCEEDED(result)) result = graph_->QueryInterface(IID_IMediaEvent, &events);
  // The graph's own completion counting need not count our sink as a renderer: take
  // every filter's EC_COMPLETE and wait for the one from the end of the chain.
  if (SUCCEEDED(result)) result = events->CancelDefaultHandling(EC_COMPLETE);
  if (SUCCEEDED(result) && run.start >= 0) result = SeekTo(control.Get(), run.start, run.stop, error);
  if (SUCCEEDED(result)) {
    result = control->Run();
    if (FAILED(result)) *error = "the graph cannot run: " + DescribeResult(result);
  }
  if (FAILED(result)) {
    StopDelivering();
    if (control) control->Stop();
    if (error->empty()) *error = "the graph cannot run: " + DescribeResult(result);
    return result;
  }
  result = WaitForEnd(events.Get(), run, error);
  // No frame may reach the mux once it stops: a failure ends the run mid-stream.
  StopDelivering();
  const HRESULT stopped = control->Stop();
  if (SUCCEEDED(result) && FAILED(stopped)) {
    result = stopped;
    *error = "the graph cannot stop: " + DescribeResult(stopped);
  }
  return result;
}

// Reads the event queue itself: WaitForCompletion can answer early on a graph that
// completed before.
HRESULT RenderGraph::WaitForEnd(IMediaEvent* events, const GraphRun& run, std::string* error) {
  HRESULT result = S_OK;
  int lastSeen = -1;
  DWORD lastChange = GetTickCount();
  bool complete = false, stopping = false;
  while (!complete && SUCCEEDED(result)) {
    long code = 0;
    LONG_PTR first = 0, second = 0;
    if (events->GetEvent(&code, &first, &second, kEventPollMilliseconds) == S_OK) {
      result = OnEvent(code, first, second, &complete, error);
      events->FreeEventParams(code, first, second);
    }
    if (!complete && SUCCEEDED(result) && !stopping && run.stopWanted && run.stopWanted()) {
      stopping = true;
      // Ended at its next frame, as at its stop time: the graph then comes to its end
      // and stops as after any run.
      ComPtr<IMediaPosition> position;
      if (SUCCEEDED(source_->QueryInterface(IID_IMediaPosition, &position)) &&
          FAILED(position->put_StopTime(-1.0)))
        break;
    }
    if (!complete && SUCCEEDED(result)) result = FirstWriteFailure(error);
    const int seen = tap_->FramesSeen();
    if (run.progress) run.progress(seen);
    if (seen != lastSeen) {
      lastSeen = seen;
      lastChange = GetTickCount();
    } else if (!complete && SUCCEEDED(result) && GetTickCount() - lastChange > kStallTimeoutMilliseconds) {
      result = VFW_E_TIMEOUT;
      *error = "the graph stalled: no frame for " + std::to_string(kStallTimeoutMilliseconds / 1000) + " s";
    }
  }
  if (stopping && SUCCEEDED(result)) {
    result = E_ABORT;
    *error = "interrupted; nothing was written";
  }
  return result;
}

// One event of the graph's: the end of the run, or the failure it reports.
HRESULT RenderGraph::OnEvent(long code, LONG_PTR first, LONG_PTR second, bool* complete, std::string* error) {
  if (code == EC_COMPLETE) {
    IBaseFilter* sender = reinterpret_cast<IBaseFilter*>(second);
    *complete = sender == terminal_.Get();
    // The frames are all encoded once they have passed the renderer: the mux's stream ends too.
    if (encoded_ == nullptr || sender != renderer_.Get()) return S_OK;
    for (EncodedFrameSource* stream : {encoded_, audio_}) {
      if (stream == nullptr) continue;
      const HRESULT ended = stream->DeliverEndOfStream();
      if (FAILED(ended)) {
        *error = "the " + std::string(stream->Coding()) + " stream cannot end: " + DescribeResult(ended);
        return ended;
      }
    }
    return S_OK;
  }
  if (code == EC_ERRORABORT || code == EC_STREAM_ERROR_STOPPED) {
    HRESULT result = static_cast<HRESULT>(first);
    if (SUCCEEDED(result)) result = E_FAIL;
    *error = "the graph stopped with an error: " + DescribeResult(result);
    return result;
  }
  if (code == EC_USERABORT) {
    *error = "the graph was aborted";
    return E_ABORT;
  }
  return S_OK;
}

// A write that failed, into the .avi or through the tap.
HRESULT RenderGraph::FirstWriteFailure(std::string* error) {
  const HRESULT written = sink_ != nullptr ? sink_->Stream().FirstFailure() : S_OK;
  const HRESULT result = FAILED(written) ? written : tap_->FirstFailure();
  if (FAILED(result)) *error = "a write failed: " + DescribeResult(result);
  return result;
}

}  // namespace molvane::render
