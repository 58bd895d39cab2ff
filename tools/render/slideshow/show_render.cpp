#include "show_render.h"

#include <dshow.h>
#include <wrl/client.h>

#include <climits>

#include "address_space.h"
#include "filter_settings.h"
#include "frame_tap.h"
#include "held_pictures.h"
#include "kinds.h"
#include "picture_check.h"
#include "pixel_formats.h"
#include "progress.h"
#include "render_graph.h"
#include "show_plan.h"
#include "show_source.h"
#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

static_assert(kHoldKind == Cut, "a hold is the filter's cut from a picture into itself");

// What the producer, on the show source's thread, shares with the segment graph's
// streaming thread and, once the output graph has stopped, with the main thread.
struct ShowRun {
  ITransitionControl* control = nullptr;
  const RenderRequest* request = nullptr;
  const ShowPlan* plan = nullptr;
  HeldPictures* pictures = nullptr;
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
    if (run->request->stopWanted && run->request->stopWanted()) {
      run->error = "interrupted; nothing was written";
      return E_ABORT;
    }
    const Frame* from = nullptr;
    const Frame* to = nullptr;
    HRESULT result = run->pictures->Get(segment.fromPicture, &from, &run->error);
    if (SUCCEEDED(result)) result = run->pictures->Get(segment.toPicture, &to, &run->error);
    if (SUCCEEDED(result)) result = ApplyImages(run->control, *from, *to, &run->error);
    if (FAILED(result)) return result;
    run->control->SetTransitionType(segment.kind);
    if (FAILED(result = ApplyDuration(run->control, segment.IsHold() ? "--hold" : "--duration",
                                      segment.seconds, &run->error)))
      return result;
    run->segment = &segment;
    run->segmentBase = run->segmentTap->FramesSeen();
    std::string error;
    GraphRun segmentRun;
    segmentRun.stopWanted = run->request->stopWanted;
    result = run->segmentGraph->Run(segmentRun, &error);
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

// The segment graph, built now so that the filter's media type (and interval) can be read.
HRESULT BuildSegments(IBaseFilter* filter, const FrameFormat& format, ShowRun* run, RenderGraph* segmentGraph,
                      ComPtr<FrameTap>* segmentTap, AM_MEDIA_TYPE* type, std::string* error) {
  segmentTap->Attach(new FrameTap(
      [run](int index, long long, const std::uint8_t* frame) { return PassOn(run, index, frame); },
      format.FrameBytes()));
  GraphRequest filters;
  filters.source = filter;
  filters.tap = segmentTap->Get();
  filters.subtype = *PixelFormatOf(format.bitCount).subtype;
  HRESULT result = segmentGraph->Build(filters, error);
  if (FAILED(result)) return result;
  if (FAILED(result = FilterOutputType(filter, type)) || type->formattype != FORMAT_VideoInfo ||
      type->cbFormat < sizeof(VIDEOINFOHEADER)) {
    if (SUCCEEDED(result)) result = VFW_E_INVALIDMEDIATYPE;
    FreeType(type);
    *error = "cannot read the filter's frame format: " + DescribeResult(result);
  }
  return result;
}

// --fit-audio: the holds lengthened or shortened so that the show ends with the track,
// within half a frame.
HRESULT FitToTrack(const RenderRequest& request, REFERENCE_TIME interval, std::vector<PicturePart>* parts,
                   std::string* error) {
  const AudioDecoder* track = request.outputs.audio.get();
  const long long length = track != nullptr ? track->DurationUnits() : 0;
  if (length <= 0) {
    *error = "--fit-audio needs the track's length, which the file does not state";
    return E_INVALIDARG;
  }
  const long long frames = (length + interval / 2) / interval;
  if (FitHolds(parts, interval, frames)) return S_OK;
  long long transitions = 0;
  for (std::size_t index = 0; index + 1 < parts->size(); ++index)
    transitions += SecondsToUnits((*parts)[index].durationSeconds) / interval;
  *error = "--fit-audio cannot fit the show to the track of " + Number(double(length) / kUnitsPerSecond) +
           " s: its holds would fall below one frame (the transitions alone take " +
           Number(double(transitions * interval) / kUnitsPerSecond) + " s)";
  return E_INVALIDARG;
}

// The plan at the filter's interval; a show of no frames, or of too many, is refused.
HRESULT PlanFor(const RenderRequest& request, int pictures, REFERENCE_TIME interval, ShowPlan* plan,
                std::string* error) {
  const std::vector<long> kinds(request.kinds.begin(), request.kinds.end());
  std::vector<PicturePart> parts =
      ShowParts(pictures, request.timings, request.holdSeconds, request.durationSeconds, kinds);
  if (request.fitAudio && FAILED(FitToTrack(request, interval, &parts, error))) return E_INVALIDARG;
  if (!PlanShow(parts, interval, plan)) {
    *error = "the slideshow is too long: more than " + std::to_string(INT_MAX) + " frames";
    return E_INVALIDARG;
  }
  if (plan->totalFrames == 0) {
    const FrameSpacing& spacing = request.filter.spacing;
    *error = "the slideshow has no frames: --hold " + Number(request.holdSeconds) + " and --duration " +
             Number(request.durationSeconds) + " are both shorter than " +
             (spacing.ByRate() ? "a frame at --fps " + Number(spacing.framesPerSecond)
                               : "--interval " + Number(spacing.intervalSeconds));
    return E_INVALIDARG;
  }
  return S_OK;
}

// What the video is known to hold: every hold is its picture, whose frame was encoded
// when it was checked.
VideoContents ShowContents(const ShowPlan& plan, const CheckedPictures& checked) {
  VideoContents contents;
  contents.leastFrameBytes = checked.uniformFrameBytes;
  if (checked.frameBytes.empty()) return contents;  // no video
  for (const ShowSegment& segment : plan.segments) {
    if (!segment.IsHold()) continue;
    contents.pictureFrames += segment.frames;
    contents.pictureFrameBytes += ULONGLONG(segment.frames) * checked.frameBytes[segment.fromPicture];
  }
  return contents;
}

// Every picture checked before anything is written, the count shown on a terminal.
HRESULT Check(IWICImagingFactory* factory, const RenderRequest& request, const OutputRequest& outputs,
              CheckedPictures* checked, std::string* error) {
  const int pictures = request.pictures.empty() ? 2 : static_cast<int>(request.pictures.size());
  ProgressBar progress(pictures, ProgressBar::StandardErrorIsTerminal(), kCheckingUnit);
  const HRESULT result = CheckPictures(
      factory, request.pictures, request.fit, outputs, [&progress](int done) { progress.Update(done); },
      checked, error);
  progress.Finish();
  return result;
}

// The one run of the output graph, fed by the show's source.
RunRequest OutputRun(const RenderRequest& request, const FrameFormat& format, const ShowRun& run,
                     const RenderGraph& segmentGraph, const CheckedPictures& checked) {
  RunRequest show;
  show.source = run.source;
  show.sourceName = L"Slideshow";
  show.outputs = OutputsFor(request, format);
  show.frames = run.plan->totalFrames;
  show.sheetCells = kShowSheetMaximumCells;
  show.contents = ShowContents(*run.plan, checked);
  show.printGraph = request.printGraph;
  show.feedingGraph = segmentGraph.Graph();
  show.sourceError = &run.error;
  show.stopWanted = request.stopWanted;
  return show;
}

// "25 frames (1 s)": what a part of the show gives, as rendered.
std::string DescribePart(long long seconds, long long interval) {
  const long long frames = interval > 0 ? seconds / interval : 0;
  return std::to_string(frames) + " frame" + (frames == 1 ? "" : "s") + " (" +
         Number(double(frames * interval) / kUnitsPerSecond) + " s)";
}

// "rendered N frames: ..." and the outputs' lines.
std::string Report(const RenderRequest& request, const RenderSession& session, const ShowPlan& plan,
                   std::size_t pictures, const OutputRequest& outputs) {
  std::string kinds;
  for (LONG kind : request.kinds) kinds += (kinds.empty() ? "" : ", ") + KindLabel(kind);
  const std::string holds = request.fitAudio
                                ? std::string("held to end with the track")
                                : DescribePart(SecondsToUnits(request.holdSeconds), plan.interval) + " each";
  const std::string parts = holds + ", " +
                            DescribePart(SecondsToUnits(request.durationSeconds), plan.interval) + " of " +
                            kinds + " between";
  return "rendered " + std::to_string(plan.totalFrames) + " frames: " + std::to_string(pictures) +
         " pictures, " + (request.timings.empty() ? parts : "timed as listed, otherwise " + parts) + " (" +
         DescribeSpacing(request.filter.spacing) + ") at " + DescribeFrameFormat(session.Format()) +
         " with the filter from " + session.Origin() + "\n" + DescribeOutputs(outputs);
}

}  // namespace

HRESULT RenderSlideshow(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                        std::string* report, std::string* error) {
  // At most kHeldPictures pictures are held at once, and the show's own source fills a
  // buffer of its own.
  const int heldFrames = static_cast<int>(kHeldPictures) + 1;
  if (!FrameSizeFits(OutputsFor(request, session->Format()), heldFrames, error)) return E_OUTOFMEMORY;
  // Every value the filter would refuse is refused here, before anything is written.
  CheckedPictures checked;
  ITransitionControl* control = session->Control();
  HRESULT result = Check(factory, request, OutputsFor(request, session->Format()), &checked, error);
  if (FAILED(result) || FAILED(result = ApplyInterval(control, request.filter.spacing, error)) ||
      FAILED(result = ApplyDuration(control, "--hold", request.holdSeconds, error)) ||
      FAILED(result = ApplyDuration(control, "--duration", request.durationSeconds, error)))
    return result;

  // Declared before the run the show source's thread reads, so that it is destroyed after it.
  HeldPictures pictures(factory, request.pictures, request.fit, session->Format());
  ShowRun run;
  ComPtr<FrameTap> segmentTap;
  RenderGraph segmentGraph;
  AM_MEDIA_TYPE type = {};
  ShowPlan plan;
  if (FAILED(result = BuildSegments(session->Filter(), session->Format(), &run, &segmentGraph, &segmentTap,
                                    &type, error)))
    return result;
  const REFERENCE_TIME interval = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  ShowSource* source = nullptr;
  if (SUCCEEDED(result = PlanFor(request, checked.count, interval, &plan, error))) {
    result = ShowSource::Create(
        type, [&run](ShowSource*) { return Produce(&run); }, &source);
    if (FAILED(result)) *error = "cannot create the slideshow's source: " + DescribeResult(result);
  }
  FreeType(&type);
  if (FAILED(result)) return result;
  ComPtr<IBaseFilter> sourceHolder;
  sourceHolder.Attach(source);
  run.control = control;
  run.request = &request;
  run.plan = &plan;
  run.pictures = &pictures;
  run.segmentGraph = &segmentGraph;
  run.segmentTap = segmentTap.Get();
  run.source = source;

  const RunRequest show = OutputRun(request, session->Format(), run, segmentGraph, checked);
  if (FAILED(result = session->Run(show, error))) return result;
  if (session->FramesSeen() != plan.totalFrames) {
    *error = "the slideshow ended after " + std::to_string(session->FramesSeen()) + " of " +
             std::to_string(plan.totalFrames) + " frames";
    return VFW_E_SAMPLE_REJECTED_EOS;
  }
  if (FAILED(result = session->Commit(error))) return result;
  *report = Report(request, *session, plan, static_cast<std::size_t>(checked.count), show.outputs);
  return S_OK;
}

}  // namespace molvane::render
