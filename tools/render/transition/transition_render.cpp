#include "transition_render.h"

#include "address_space.h"
#include "filter_settings.h"
#include "frame_timing.h"
#include "kinds.h"
#include "picture_check.h"
#include "picture_decoder.h"
#include "text.h"

namespace molvane::render {
namespace {

// Hands the settings to the filter, whose refusals are the user's to see.
HRESULT Configure(ITransitionControl* control, const RenderRequest& request,
                  const std::vector<Frame>& pictures, std::string* error) {
  HRESULT result = ApplyImages(control, pictures[0], pictures[1], error);
  if (FAILED(result)) return result;
  control->SetTransitionType(request.kinds.front());  // one of the kinds the filter composes
  if (FAILED(result = ApplyDuration(control, "--duration", request.durationSeconds, error))) return result;
  return ApplyInterval(control, request.filter.spacing, error);
}

}  // namespace

HRESULT RenderTransition(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                         std::string* report, std::string* error) {
  const OutputRequest outputs = OutputsFor(request, session->Format());
  constexpr int kPictures = 2;  // held here until the filter has its copies
  if (!FrameSizeFits(outputs, kPictures, error)) return E_OUTOFMEMORY;
  std::vector<Frame> pictures;
  HRESULT result = LoadPictures(factory, request.pictures, request.fit, session->Format(), &pictures, error);
  if (FAILED(result) || FAILED(result = Configure(session->Control(), request, pictures, error)))
    return result;

  RunRequest run;
  run.source = session->Filter();
  run.outputs = outputs;
  run.frames = ExpectedFrameCount(request.startSeconds, request.stopSeconds, request.filter.spacing);
  // Every frame of a transition may differ from both pictures: none is known but its least.
  if (!run.outputs.outPath.empty() &&
      FAILED(result = UniformFrameBytes(factory, run.outputs, &run.contents.leastFrameBytes))) {
    *error = "cannot encode a frame for the video: " + DescribeResult(result);
    return result;
  }
  run.releasedAfterEstimate = &pictures;  // the filter holds its own copies
  run.start = request.hasRange ? SecondsToUnits(request.startSeconds) : -1;
  run.stop = SecondsToUnits(request.stopSeconds);
  run.printGraph = request.printGraph;
  run.stopWanted = request.stopWanted;
  if (FAILED(result = session->Run(run, error)) || FAILED(result = session->Commit(error))) return result;

  const int frames = session->FramesSeen();
  *report = "rendered " + std::to_string(frames) + " frame" + (frames == 1 ? "" : "s") + " of " +
            KindLabel(request.kinds.front()) + " (" + Number(request.durationSeconds) + " s, " +
            DescribeSpacing(request.filter.spacing) + ") at " + DescribeFrameFormat(session->Format()) +
            " with the filter from " + session->Origin() + "\n" + DescribeOutputs(run.outputs);
  return S_OK;
}

}  // namespace molvane::render
