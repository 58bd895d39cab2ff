// One render, the same for a single transition and for a slideshow. Open creates the
// Molvane filter, queries its two interfaces and sets its frame format; Run takes a source
// of frames (the filter itself, or a source the filter feeds) into the outputs through the
// graph, with the size check, the progress bar and the outcome named by its first cause;
// Commit moves the outputs into place. What differs between the two (their pictures and
// settings, a slideshow's segments, the summary line) is their own.
#pragma once

#include <dshow.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filter_settings.h"
#include "frame.h"
#include "frame_tap.h"
#include "molvane.h"
#include "output_request.h"
#include "outputs.h"
#include "run_checks.h"

namespace molvane::render {

struct RunRequest {
  IBaseFilter* source = nullptr;           // the filter, or a source it feeds
  const wchar_t* sourceName = L"Molvane";  // the source's name in the graph
  OutputRequest outputs;                   // for frames of the session's format
  int frames = 0;                          // how many frames the run will deliver
  int sheetCells = kSheetMaximumCells;     // the most of them the contact sheet shows
  VideoContents contents;                  // what the video is known to hold (its frames: frames)
  REFERENCE_TIME start = -1;               // a range of the source's media time; none when < 0
  // Pictures the filter holds copies of: emptied once the estimate is made, since
  // they would only take room the AVI Mux needs. Null: none.
  std::vector<Frame>* releasedAfterEstimate = nullptr;
  REFERENCE_TIME stop = 0;
  bool printGraph = false;               // --graph
  IFilterGraph* feedingGraph = nullptr;  // printed first with --graph: the graph feeding the source
  // Read once the graph has stopped: the source's own account of why its frames stopped
  // (a slideshow's producer), which names the run's failure; empty when it did not fail.
  const std::string* sourceError = nullptr;
  std::function<bool()> stopWanted;  // true once the run is to end (Ctrl+C)
};

class RenderSession {
 public:
  explicit RenderSession(IWICImagingFactory* factory) : factory_(factory) {}

  // Creates the filter and asks it for the format, the blend, --fps and the style. Every value the
  // filter refuses is refused here, before any picture is fitted to the format or any
  // output written. On failure, one line in *error.
  HRESULT Open(const FilterRequest& request, std::string* error);
  // After a failed Open: whether the filter refused a value of the command line.
  bool RefusedSetting() const { return refusedSetting_; }

  IBaseFilter* Filter() const { return filter_.Get(); }
  ITransitionControl* Control() const { return control_.Get(); }
  // The frames' format as the filter states it, and where the filter came from.
  const FrameFormat& Format() const { return format_; }
  const std::string& Origin() const { return origin_; }

  // Runs the source into the outputs. On failure, one line in *error; Interrupted() then
  // says whether the wanted stop is what ended the run.
  HRESULT Run(const RunRequest& request, std::string* error);
  int FramesSeen() const { return tap_ ? tap_->FramesSeen() : 0; }
  bool Interrupted() const { return interrupted_; }

  // After a successful run: moves every output into place.
  HRESULT Commit(std::string* error);

 private:
  HRESULT RunGraph(const RunRequest& request, std::string* error);

  IWICImagingFactory* factory_;
  Microsoft::WRL::ComPtr<IBaseFilter> filter_;
  Microsoft::WRL::ComPtr<ITransitionControl> control_;
  Microsoft::WRL::ComPtr<ITransitionFormat> transitionFormat_;
  FrameFormat format_;
  std::string origin_;
  std::unique_ptr<RenderOutputs> outputs_;
  Microsoft::WRL::ComPtr<FrameTap> tap_;
  bool interrupted_ = false;
  bool refusedSetting_ = false;
};

// The spacing as the summaries state it: "30 frames a second", "a frame every 0.04 s".
std::string DescribeSpacing(const FrameSpacing& spacing);
// The lines after a summary that say where each output went.
std::string DescribeOutputs(const OutputRequest& outputs);

}  // namespace molvane::render
