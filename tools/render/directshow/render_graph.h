// The graph a render runs in:
//   source -> Sample Grabber -> Null Renderer, and, with an .avi,
//   encoded source -> AVI Mux -> file sink
//   audio source  ->
// run with no reference clock, as fast as the filters go, to the end of the stream. The
// tap on the Sample Grabber hands each frame on, and the encoded source (which sends the
// video's frames in their coding) gets only the frames the tap takes: after a seek, none
// of those the pause filled before it.
#pragma once

#include <dshow.h>
#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

#include "encoded_source.h"
#include "file_sink.h"
#include "frame_tap.h"

namespace molvane::render {

// A run that delivers no frame for this long has stalled.
constexpr DWORD kStallTimeoutMilliseconds = 30000;
constexpr DWORD kEventPollMilliseconds = 50;

// The filters a graph is built of.
struct GraphRequest {
  IBaseFilter* source = nullptr;           // a filter with one video output pin
  FrameTap* tap = nullptr;                 // the Sample Grabber's callback: every frame passes it
  FileSinkFilter* sink = nullptr;          // the file the mux writes; null for no .avi
  EncodedFrameSource* encoded = nullptr;   // the mux's source of frames: with a sink and only then
  EncodedFrameSource* audio = nullptr;     // the mux's second stream, a music track; null for none
  GUID subtype = MEDIASUBTYPE_RGB24;       // the source's, for the Sample Grabber
  const wchar_t* sourceName = L"Molvane";  // the source's name in the graph
};

// How a run goes, beyond its filters.
struct GraphRun {
  std::function<void(int framesSeen)> progress;  // told as frames pass, on the calling thread
  std::function<bool()> stopWanted;              // true once the run is to end (Ctrl+C)
  REFERENCE_TIME start = -1;                     // a range of the source's media time; none when < 0
  REFERENCE_TIME stop = 0;
};

class RenderGraph {
 public:
  RenderGraph() = default;
  ~RenderGraph();  // stops every filter and takes it out of the graph
  RenderGraph(const RenderGraph&) = delete;
  RenderGraph& operator=(const RenderGraph&) = delete;

  // Builds and connects the graph. On failure, one line in *error.
  HRESULT Build(const GraphRequest& request, std::string* error);

  IFilterGraph* Graph() const { return graph_.Get(); }

  // Runs to the end of the stream (or a failure), then stops the graph, which is when
  // the mux finishes its file. A write that fails, into the .avi or through the tap, ends
  // the run at once with that failure; the encoded source stops delivering before the
  // graph stops. With a range, the graph is paused, sought to it through its IMediaSeeking
  // and run from there. Once a stop is wanted, it moves the source's stop time through
  // IMediaPosition so that the stream ends at its next frame (a source without one must
  // end its stream by itself), and the run fails with E_ABORT.
  HRESULT Run(const GraphRun& run, std::string* error);

 private:
  HRESULT Add(IBaseFilter* filter, const wchar_t* name, std::string* error);
  HRESULT AddNew(REFCLSID classId, const wchar_t* name, Microsoft::WRL::ComPtr<IBaseFilter>* filter,
                 std::string* error);
  // Connects the first free output of from to the first free input of to.
  HRESULT Connect(IBaseFilter* from, IBaseFilter* to, std::string* error,
                  Microsoft::WRL::ComPtr<IPin>* connectedInput = nullptr);
  HRESULT AddGrabber(const GraphRequest& request, Microsoft::WRL::ComPtr<IBaseFilter>* grabber,
                     std::string* error);
  HRESULT AddVideo(const GraphRequest& request, std::string* error);
  // Ends the delivery of the mux's sources, before the graph stops.
  void StopDelivering();
  HRESULT SeekTo(IMediaControl* control, REFERENCE_TIME start, REFERENCE_TIME stop, std::string* error);
  HRESULT WaitForEnd(IMediaEvent* events, const GraphRun& run, std::string* error);
  HRESULT OnEvent(long code, LONG_PTR first, LONG_PTR second, bool* complete, std::string* error);
  HRESULT FirstWriteFailure(std::string* error);
  void TearDown();

  Microsoft::WRL::ComPtr<IGraphBuilder> graph_;
  std::vector<Microsoft::WRL::ComPtr<IBaseFilter>> filters_;
  Microsoft::WRL::ComPtr<IBaseFilter> source_;
  Microsoft::WRL::ComPtr<IBaseFilter> terminal_;  // the sink or renderer whose completion ends the run
  FileSinkFilter* sink_ = nullptr;                // not held: the caller's, and in filters_
  EncodedFrameSource* encoded_ = nullptr;         // likewise
  EncodedFrameSource* audio_ = nullptr;           // likewise; null without a music track
  FrameTap* tap_ = nullptr;                       // not held: the caller's, and the grabber holds it
  Microsoft::WRL::ComPtr<IBaseFilter> renderer_;  // the Null Renderer
};

// The first pin of a filter in the given direction that is not connected yet.
HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);

}  // namespace molvane::render
