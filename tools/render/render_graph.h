// The graph a render runs in:
//   source -> Sample Grabber -> AVI Mux -> file sink   (with an .avi output)
//   source -> Sample Grabber -> Null Renderer          (frames or a sheet only)
// run with no reference clock, as fast as the filters go, to the end of the stream.
#pragma once

#include <dshow.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <vector>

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

  // source: a filter with one video output pin; sink: the file sink for the mux's
  // output, or null for no .avi; tap: receives every frame. On failure, one line in *error.
  // subtype: the source's, for the Sample Grabber.
  HRESULT Build(IBaseFilter* source, FileSinkFilter* sink, FrameTap* tap, std::string* error,
                const GUID& subtype = MEDIASUBTYPE_RGB24);

  IFilterGraph* Graph() const { return graph_.Get(); }

  // Runs to the end of the stream (or a failure), then stops the graph, which is when
  // the mux finishes its file.
  HRESULT Run(FrameTap* tap, ProgressBar* progress, std::string* error);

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
};

// The first pin of a filter in the given direction that is not connected yet.
HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);

}  // namespace molvane::render
