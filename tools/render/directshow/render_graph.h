// The graph a render runs in:
//   source -> Sample Grabber -> Null Renderer, and, with an .avi,
//   encoded source -> AVI Mux -> file sink
// run with no reference clock, as fast as the filters go, to the end of the stream. The
// tap on the Sample Grabber hands each frame to the encoded source (Motion-JPEG or
// RGB24), so the mux sees only the frames the tap takes: after a seek, none of those the
// pause filled before it.
#pragma once

#include <dshow.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "encoded_source.h"
#include "file_sink.h"
#include "frame_tap.h"
#include "progress.h"

namespace molvane::render {

// A run that delivers no frame for this long has stalled.
constexpr DWORD kStallTimeoutMilliseconds = 30000;
constexpr DWORD kEventPollMilliseconds = 50;

class RenderGraph {
 public:
  RenderGraph() = default;
  ~RenderGraph();  // stops every filter and takes it out of the graph
  RenderGraph(const RenderGraph&) = delete;
  RenderGraph& operator=(const RenderGraph&) = delete;

  // source: a filter with one video output pin, added under sourceName; sink: the file
  // sink for the mux's output, or null for no .avi; tap: receives every frame; encoded:
  // the mux's source of frames, given with a sink and only then; subtype: the source's,
  // for the Sample Grabber. On failure, one line in *error.
  HRESULT Build(IBaseFilter* source, FileSinkFilter* sink, FrameTap* tap, std::string* error,
                EncodedFrameSource* encoded = nullptr, const GUID& subtype = MEDIASUBTYPE_RGB24,
                const wchar_t* sourceName = L"Molvane");

  IFilterGraph* Graph() const { return graph_.Get(); }

  // Runs to the end of the stream (or a failure), then stops the graph, which is when
  // the mux finishes its file. A write that fails, into the .avi or through the tap, ends
  // the run at once with that failure; the encoded source stops delivering before the
  // graph stops. With a range (start < 0: none), the graph is paused, sought to it through
  // its IMediaSeeking and run from there. Interrupted, it moves the source's stop time
  // through IMediaPosition so that the stream ends at its next frame; a source without one
  // must end its stream by itself.
  HRESULT Run(FrameTap* tap, ProgressBar* progress, std::string* error, REFERENCE_TIME start = -1,
              REFERENCE_TIME stop = 0);

 private:
  HRESULT Add(IBaseFilter* filter, const wchar_t* name, std::string* error);
  HRESULT AddNew(REFCLSID classId, const wchar_t* name, Microsoft::WRL::ComPtr<IBaseFilter>* filter,
                 std::string* error);
  // Connects the first free output of from to the first free input of to.
  HRESULT Connect(IBaseFilter* from, IBaseFilter* to, std::string* error,
                  Microsoft::WRL::ComPtr<IPin>* connectedInput = nullptr);
  void TearDown();

  Microsoft::WRL::ComPtr<IGraphBuilder> graph_;
  std::vector<Microsoft::WRL::ComPtr<IBaseFilter>> filters_;
  Microsoft::WRL::ComPtr<IBaseFilter> source_;
  Microsoft::WRL::ComPtr<IBaseFilter> terminal_;  // the sink or renderer whose completion ends the run
  FileSinkFilter* sink_ = nullptr;                // not held: the caller's, and in filters_
  EncodedFrameSource* encoded_ = nullptr;         // likewise
  Microsoft::WRL::ComPtr<IBaseFilter> renderer_;  // the Null Renderer
};

// The first pin of a filter in the given direction that is not connected yet.
HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);

}  // namespace molvane::render
