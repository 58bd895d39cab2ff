#include "show_render.h"

#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>

#include "builtin_pictures.h"
#include "filter_loader.h"
#include "filter_settings.h"
#include "frame_tap.h"
#include "graph_report.h"
#include "images.h"
#include "interruption.h"
#include "outputs.h"
#include "render_graph.h"
#include "run_checks.h"
#include "show_source.h"
#include "slideshow.h"
#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// What the producer, on the show source's thread, shares with the segment graph's
// streaming thread and, once the output graph has stopped, with the main thread.
struct ShowRun {
  ITransitionControl* control = nullptr;
  const RenderOptions* options = nullptr;
  const ShowPlan* plan = nullptr;
  const std::vector<Frame>* pictures = nullptr;
  RenderGraph* segmentGraph = nullptr;
  FrameTap* segmentTap = nullptr;
  ShowSource* source = nullptr;  // not held: the output graph holds it
  // The segment running, and the segment tap's count when it started.
  const ShowSegment* segment = nullptr;
  int segmentBase = 0;
  HRESULT deliveryFailure = S_OK;
  std::string error;  // the producer's first failure
};

// On the segment graph's streaming thread: the segment's first frames go on, restamped;
// the one past its end is left out.
HRESULT PassOn(ShowRun* run, int index, const std::uint8_t* frame) {
  const ShowSegment* segment = run->segment;
  const int local = index - run->segmentBase;
  if (segment == nullptr || local >= segment->frames || FAILED(run->deliveryFailure)) return S_OK;
  const REFERENCE_TIME start = (segment->firstFrame + REFERENCE_TIME(local)) * run->plan->interval;
  const HRESULT result = run->source->Deliver(frame, start, start + run->plan->interval);
  if (FAILED(result)) run->deliveryFailure = result;
  return result;
}

std::string SegmentName(const ShowSegment& segment) {
  if (segment.IsHold()) return "the hold of picture " + std::to_string(segment.fromPicture + 1);
  return "the transition from picture " + std::to_string(segment.fromPicture + 1) + " to " +
         std::to_string(segment.toPicture + 1);
}

// On the show source's thread: every segment in turn through the segment graph.
HRESULT Produce(ShowRun* run) {
  for (const ShowSegment& segment : run->plan->segments) {
    if (Interrupted()) {
      run->error = "interrupted; nothing was written";
      return E_ABORT;
    }
    const Frame& from = (*run->pictures)[segment.fromPicture];
    const Frame& to = (*run->pictures)[segment.toPicture];
    HRESULT result = run->control->SetImages(from.data(), to.data());
    if (FAILED(result)) {
      run->error = "the filter cannot take the pictures: " + DescribeResult(result);
      return result;
    }
    run->control->SetTransitionType(segment.kind);
    const double seconds = segment.IsHold() ? run->options->holdSeconds : run->options->durationSeconds;
    if (FAILED(result = ApplyDuration(run->control, segment.IsHold() ? "--hold" : "--duration", seconds,
                                      &run->error)))
      return result;
    run->segment = &segment;
    run->segmentBase = run->segmentTap->FramesSeen();
    std::string error;
    result = run->segmentGraph->Run(run->segmentTap, nullptr, &error);
    run->segment = nullptr;
    if (FAILED(result)) {
      run->error = result == E_ABORT ? error : SegmentName(segment) + ": " + error;
      return result;
    }
    if (FAILED(run->deliveryFailure)) {
      run->error = "cannot pass the frames on: " + DescribeResult(run->deliveryFailure);
      return run->deliveryFailure;
    }
    const int delivered = run->segmentTap->FramesSeen() - run->segmentBase;
    if (delivered < segment.frames) {
      run->error = "the filter delivered " + std::to_string(delivered) + " frames for " +
                   SegmentName(segment) + ", not " + std::to_string(segment.frames);
      return VFW_E_SAMPLE_REJECTED_EOS;
    }
  }
  return S_OK;
}

HRESULT LoadPictures(IWICImagingFactory* factory, const RenderOptions& options, const FrameShape& shape,
                     const std::vector<std::wstring>& paths, std::vector<Frame>* pictures,
                     std::string* error) {
  if (paths.empty()) {
    pictures->push_back(FitClassicFrame(BuiltinFromPicture(), options.fit, shape));
    pictures->push_back(FitClassicFrame(BuiltinToPicture(), options.fit, shape));
    return S_OK;
  }
  pictures->reserve(paths.size());
  for (const std::wstring& path : paths) {
    Frame frame;
    const HRESULT result = LoadPicture(factory, path, options.fit, &frame, error, shape);
    if (FAILED(result)) return result;
    pictures->push_back(std::move(frame));
  }
  return S_OK;
}

// The media type of the filter's connected output: the frames' size, format and interval.
HRESULT FilterOutputType(IBaseFilter* filter, AM_MEDIA_TYPE* type) {
  ComPtr<IEnumPins> pins;
  HRESULT result = filter->EnumPins(&pins);
  if (FAILED(result)) return result;
  for (ComPtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK;) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
      return pin->ConnectionMediaType(type);
  }
  return VFW_E_NOT_FOUND;
}

void FreeType(AM_MEDIA_TYPE* type) {
  CoTaskMemFree(type->pbFormat);
  if (type->pUnk != nullptr) type->pUnk->Release();
  *type = AM_MEDIA_TYPE();
}

}  // namespace

HRESULT RenderShow(IWICImagingFactory* factory, const RenderOptions& options,
                   const std::vector<std::wstring>& paths, ShowSummary* summary, std::string* error) {
  ComPtr<IBaseFilter> filter;
  std::string origin;
  HRESULT result = CreateMolvaneFilter(&filter, &origin, error);
  if (FAILED(result)) return result;
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  if (FAILED(result = filter->QueryInterface(IID_ITransitionControl, &control))) {
    *error = "the filter does not answer ITransitionControl: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = filter->QueryInterface(IID_ITransitionFormat, &format))) {
    *error = "the filter does not answer ITransitionFormat: " + DescribeResult(result);
    return result;
  }
  // Every value the filter would refuse is refused here, before anything is written;
  // the format first, since the pictures are fitted to it.
  if (FAILED(result = ApplyFormat(format.Get(), options, error))) return result;
  const FrameShape shape = FilterShape(format.Get());
  std::vector<Frame> pictures;
  if (FAILED(result = LoadPictures(factory, options, shape, paths, &pictures, error))) return result;
  const GUID subtype = shape.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
  if (FAILED(result = ApplyInterval(control.Get(), options, error)) ||
      FAILED(result = ApplyDuration(control.Get(), "--hold", options.holdSeconds, error)) ||
      FAILED(result = ApplyDuration(control.Get(), "--duration", options.durationSeconds, error)))
    return result;

  // The filter's own graph, connected now so its media type (and interval) can be read.
  ShowRun run;
  ComPtr<FrameTap> segmentTap;
  segmentTap.Attach(new FrameTap(
      [&run](int index, long long, const std::uint8_t* frame) { return PassOn(&run, index, frame); },
      shape.Bytes()));
  RenderGraph segmentGraph;
  if (FAILED(result = segmentGraph.Build(filter.Get(), nullptr, segmentTap.Get(), error, nullptr, subtype)))
    return result;
  AM_MEDIA_TYPE type = {};
  if (FAILED(result = FilterOutputType(filter.Get(), &type)) || type.formattype != FORMAT_VideoInfo ||
      type.cbFormat < sizeof(VIDEOINFOHEADER)) {
    if (SUCCEEDED(result)) result = VFW_E_INVALIDMEDIATYPE;
    FreeType(&type);
    *error = "cannot read the filter's frame format: " + DescribeResult(result);
    return result;
  }
  const REFERENCE_TIME interval = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;

  ShowPlan plan;
  if (!PlanShow(static_cast<int>(pictures.size()), SecondsToUnits(options.holdSeconds),
                SecondsToUnits(options.durationSeconds), interval, options.kinds, &plan)) {
    FreeType(&type);
    *error = "the slideshow is too long: more than " + std::to_string(INT_MAX) + " frames";
    return E_INVALIDARG;
  }
  if (plan.totalFrames == 0) {
    FreeType(&type);
    *error = "the slideshow has no frames: --hold " + Number(options.holdSeconds) + " and --duration " +
             Number(options.durationSeconds) + " are both shorter than " +
             (options.framesPerSecond != 0 ? "a frame at --fps " + Number(options.framesPerSecond)
                                           : "--interval " + Number(options.intervalSeconds));
    return E_INVALIDARG;
  }

  ShowSource* source = nullptr;
  result = ShowSource::Create(
      type, [&run](ShowSource*) { return Produce(&run); }, &source);
  FreeType(&type);
  if (FAILED(result)) {
    *error = "cannot create the slideshow's source: " + DescribeResult(result);
    return result;
  }
  ComPtr<IBaseFilter> sourceHolder;
  sourceHolder.Attach(source);
  run.control = control.Get();
  run.options = &options;
  run.plan = &plan;
  run.pictures = &pictures;
  run.segmentGraph = &segmentGraph;
  run.segmentTap = segmentTap.Get();
  run.source = source;

  std::vector<const Frame*> shown;
  for (const Frame& picture : pictures) shown.push_back(&picture);
  if (!FitsInAvi(factory, options, shown, plan.totalFrames, error)) return E_INVALIDARG;
  RenderOutputs outputs(factory, options, plan.totalFrames, kShowSheetMaximumCells);
  outputs.SetInputs(paths);
  if (FAILED(result = outputs.Open(error))) return result;
  ComPtr<FrameTap> tap;
  tap.Attach(new FrameTap(
      [&outputs](int index, long long mediaStart, const std::uint8_t* frame) {
        return outputs.TakeFrame(index, mediaStart, frame);
      },
      shape.Bytes()));
  {
    RenderGraph graph;
    if (FAILED(result = graph.Build(source, outputs.AviSink(), tap.Get(), error, outputs.EncodedSource(),
                                    subtype, L"Slideshow")))
      return result;
    if (options.printGraph) {
      std::fputs(DescribeGraph(segmentGraph.Graph()).c_str(), stdout);
      std::fputs(DescribeGraph(graph.Graph()).c_str(), stdout);
    }
    ProgressBar progress(plan.totalFrames, ProgressBar::StandardErrorIsTerminal());
    std::string runError;
    result = graph.Run(tap.Get(), &progress, &runError);
    // The graph has stopped and the producer has ended: its failure names the cause.
    if (!run.error.empty()) {
      runError = run.error;
      if (SUCCEEDED(result)) result = E_FAIL;
    }
    if (FAILED(result = RunOutcome(options, &outputs, tap.Get(), result, runError, error))) return result;
  }
  if (tap->FramesSeen() != plan.totalFrames) {
    *error = "the slideshow ended after " + std::to_string(tap->FramesSeen()) + " of " +
             std::to_string(plan.totalFrames) + " frames";
    return VFW_E_SAMPLE_REJECTED_EOS;
  }
  if (FAILED(result = outputs.Commit(error))) return result;
  std::string kinds;
  for (LONG kind : options.kinds) kinds += (kinds.empty() ? "" : ", ") + std::string(KindName(kind));
  const std::string spacing = options.framesPerSecond != 0
                                  ? Number(options.framesPerSecond) + " frames a second"
                                  : "a frame every " + Number(double(plan.interval) / kUnitsPerSecond) + " s";
  summary->frames = plan.totalFrames;
  summary->shape = shape;
  summary->text =
      "rendered " + std::to_string(plan.totalFrames) + " frames: " + std::to_string(pictures.size()) +
      " pictures, " + Number(options.holdSeconds) + " s each, " + Number(options.durationSeconds) + " s of " +
      kinds + " between (" + spacing + ") at " + DescribeShape(shape) + " with the filter from " + origin;
  return S_OK;
}

}  // namespace molvane::render
