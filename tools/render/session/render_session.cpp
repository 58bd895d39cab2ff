/*
 * Carries one render from creating the filter to moving finished outputs into place, by Open, Run
 * and Commit in that order. Open leaves the filter and its format in the session; Run sizes the
 * frame tap and picks the pixel subtype from that format. During the run the tap passes frames to
 * the outputs, which stay in the session afterwards for Commit. Two free functions word the
 * summary of spacing and outputs.
 */
#include "render_session.h"

#include <cstdio>

#include "avi_limits.h"
#include "filter_loader.h"
#include "graph_report.h"
#include "pixel_formats.h"
#include "progress.h"
#include "render_graph.h"
#include "run_checks.h"
#include "text.h"
#include "yuv_conversion.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {

// Stops at the first failure. refusedSetting_ is set only where ApplyFormat or ApplyStyle fails,
// which lets the caller tell a refused value from a filter that is missing or lacks an interface.
HRESULT RenderSession::Open(const FilterRequest& request, std::string* error) {
  HRESULT result = CreateMolvaneFilter(&filter_, &origin_, error);
  if (FAILED(result)) return result;
  // Queried by their identifiers: the public header declares no __uuidof for them.
  if (FAILED(result = filter_->QueryInterface(IID_ITransitionControl, &control_))) {
    *error = "the filter does not answer ITransitionControl: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = filter_->QueryInterface(IID_ITransitionFormat, &transitionFormat_))) {
    *error = "the filter does not answer ITransitionFormat: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = ApplyFormat(transitionFormat_.Get(), request, error))) {
    refusedSetting_ = true;
    return result;
  }
  // Read back from the filter instead of copied from the request, so later sizes follow what the
  // filter has in force.
  format_ = FilterFormat(transitionFormat_.Get());
  // Asked for only when a style is: without one the frames are those of a filter that has none.
  if (!request.style.given) return S_OK;
  ComPtr<ITransitionStyle> style;
  if (FAILED(result = filter_->QueryInterface(IID_ITransitionStyle, &style))) {
    *error = "the filter does not answer ITransitionStyle, which --easing and --softness need: " +
             DescribeResult(result);
    return result;
  }
  if (FAILED(result = ApplyStyle(style.Get(), request.style, error))) refusedSetting_ = true;
  return result;
}

// Open must have succeeded first, since the frame size and subtype come from format_.
HRESULT RenderSession::Run(const RunRequest& request, std::string* error) {
  interrupted_ = false;
  VideoContents contents = request.contents;
  // The caller's count in contents is overwritten, so the estimate and the run use the same number
  // of frames.
  contents.frames = request.frames;
  // Comes before the outputs are opened, so a video too large for its file is refused without
  // starting any.
  if (!FitsInAvi(request.outputs, contents, LargestAviBytesOfMux(), error)) return E_INVALIDARG;
  // Swapping with an empty temporary gives the memory back at the end of the statement; clear()
  // would keep the vector's own storage. It has to happen before RunGraph, where the mux connects
  // and takes its block.
  if (request.releasedAfterEstimate != nullptr) std::vector<Frame>().swap(*request.releasedAfterEstimate);
  outputs_ = std::make_unique<RenderOutputs>(factory_, request.outputs, request.frames, request.sheetCells);
  HRESULT result = outputs_->Open(error);
  if (FAILED(result)) return result;
  RenderOutputs* outputs = outputs_.get();
  // Attach takes over the new object's reference without adding one. The callback holds a plain
  // pointer to the outputs, so outputs_ must not be replaced while the graph runs.
  tap_.Attach(new FrameTap(
      [outputs](int index, long long mediaStart, const std::uint8_t* frame) {
        return outputs->TakeFrame(index, mediaStart, frame);
      },
      format_.FrameBytes()));
  std::string runError;
  // Kept apart from *error so that RunOutcome can weigh it against what the outputs and the tap
  // report.
  result = RunGraph(request, &runError);
  // The graph has stopped and the source has ended: its own failure names the cause.
  if (request.sourceError != nullptr && !request.sourceError->empty()) {
    runError = *request.sourceError;
    // A source that failed may simply have ended its stream, which the graph sees as a normal end;
    // the run must still fail.
    if (SUCCEEDED(result)) result = E_FAIL;
  }
  result = RunOutcome(outputs, tap_.Get(), result, runError, error);
  // Counts as interrupted only if the run failed, the message reported is the run's own and a stop
  // is still wanted. If RunOutcome reports another cause, that failure is not put down to the
  // stop. The function may be empty, so it is tested before the call.
  interrupted_ = FAILED(result) && *error == runError && request.stopWanted && request.stopWanted();
  return result;
}

// The graph built, shown with --graph, and run to its end with the progress bar.
HRESULT RenderSession::RunGraph(const RunRequest& request, std::string* error) {
  // Lives only for this call, while the tap and the outputs are members that Run still reads after
  // the graph is gone.
  RenderGraph graph;
  GraphRequest filters;
  filters.source = request.source;
  filters.tap = tap_.Get();
  filters.sink = outputs_->AviSink();
  filters.encoded = outputs_->EncodedSource();
  filters.audio = outputs_->AudioSource();
  filters.subtype = *PixelFormatOf(format_.bitCount).subtype;
  filters.sourceName = request.sourceName;
  HRESULT result = graph.Build(filters, error);
  if (FAILED(result)) return result;
  if (request.printGraph) {
    if (request.feedingGraph != nullptr) std::fputs(DescribeGraph(request.feedingGraph).c_str(), stdout);
    std::fputs(DescribeGraph(graph.Graph()).c_str(), stdout);
  }
  ProgressBar progress(request.frames, ProgressBar::StandardErrorIsTerminal());
  GraphRun run;
  // Capturing by reference works because graph.Run returns before progress goes out of scope.
  run.progress = [&progress](int framesSeen) { progress.Update(framesSeen); };
  run.stopWanted = request.stopWanted;
  run.start = request.start;
  run.stop = request.stop;
  result = graph.Run(run, error);
  // Called after a failed run too, so that an error message starts on a line of its own.
  progress.Finish();
  return result;
}

HRESULT RenderSession::Commit(std::string* error) {
  // Tests only that a Run got as far as creating its outputs; whether that run succeeded is for
  // the caller to check first.
  if (!outputs_) {
    *error = "nothing was rendered to commit";
    return E_UNEXPECTED;
  }
  return outputs_->Commit(error);
}

std::string DescribeSpacing(const FrameSpacing& spacing) {
  if (spacing.ByRate()) return Number(spacing.framesPerSecond) + " frames a second";
  // The cast keeps the fraction, which a whole-number division would drop.
  return "a frame every " + Number(double(spacing.Units()) / kUnitsPerSecond) + " s";
}

// Adds one line for each output asked for, and returns an empty string when there is none.
std::string DescribeOutputs(const OutputRequest& outputs) {
  std::string lines;
  if (!outputs.outPath.empty()) {
    const std::string size =
        std::to_string(outputs.format.width) + " x " + std::to_string(outputs.format.height);
    const std::string coding =
        WritesYuv(outputs) ? std::string("YUV4MPEG2, 4:2:0 ") +
                                 (outputs.format.height >= yuv::kHighDefinitionLines ? "BT.709" : "BT.601") +
                                 " limited range"
                           : DescribeCoding(*outputs.codec, outputs.format, outputs.quality);
    const std::string where = WritesToStandardOutput(outputs) ? "standard output" : Utf8(outputs.outPath);
    lines += "  video:  " + where + " (" + size + ", " + coding + ")\n";
  }
  // Sound is listed only beside a video. An empty WavePath means it is written into the video
  // itself.
  if (outputs.audio && !outputs.outPath.empty()) {
    const std::wstring wave = WavePath(outputs);
    const std::string fade = outputs.audioFadeSeconds > 0
                                 ? ", fading out over the last " + Number(outputs.audioFadeSeconds) + " s"
                                 : "";
    lines += "  audio:  " + (wave.empty() ? std::string("in the video") : Utf8(wave)) + " (" +
             Utf8(outputs.audio->Path()) + ", " + std::to_string(outputs.audio->Rate()) + " Hz, " +
             std::to_string(outputs.audio->Channels()) + " channel" +
             (outputs.audio->Channels() == 1 ? "" : "s") + ", 16-bit PCM" + fade + ")\n";
  }
  if (!outputs.sheetPath.empty()) lines += "  sheet:  " + Utf8(outputs.sheetPath) + "\n";
  // Frame 0's path stands as the example for the whole numbered series.
  if (!outputs.framesDirectory.empty())
    lines += "  frames: " + Utf8(RenderOutputs::FramePath(outputs.framesDirectory, 0)) + " ...\n";
  return lines;
}

}  // namespace molvane::render
