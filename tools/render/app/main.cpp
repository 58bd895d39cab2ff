// molvane-render: renders a transition between two pictures, or a slideshow of many,
// through the Molvane filter in a DirectShow graph, into an AVI file, PNG frames and a
// contact sheet.
#include <dshow.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "builtin_pictures.h"
#include "filter_loader.h"
#include "filter_settings.h"
#include "graph_report.h"
#include "images.h"
#include "interruption.h"
#include "molvane.h"
#include "options.h"
#include "outputs.h"
#include "picture_sources.h"
#include "render_graph.h"
#include "run_checks.h"
#include "show_render.h"
#include "text.h"

using Microsoft::WRL::ComPtr;
using namespace molvane::render;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Seconds in 100 ns units, truncated as the filter truncates.
REFERENCE_TIME SecondsToUnits(double seconds) { return static_cast<REFERENCE_TIME>(seconds * 10000000.0); }

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "molvane-render: %s\n", message.c_str());
  return code;
}

// Hands the settings to the filter, whose refusals are the user's to see.
bool Configure(ITransitionControl* control, const RenderOptions& options, const Frame& from, const Frame& to,
               std::string* error) {
  HRESULT result = control->SetImages(from.data(), to.data());
  if (FAILED(result)) {
    *error = "the filter cannot take the pictures: " + DescribeResult(result);
    return false;
  }
  control->SetTransitionType(options.kind);  // one of the kinds the filter composes
  return SUCCEEDED(ApplyDuration(control, "--duration", options.durationSeconds, error)) &&
         SUCCEEDED(ApplyInterval(control, options, error));
}

// shape: the frames the filter made, as it states them.
void PrintOutputs(const RenderOptions& options, const FrameShape& shape) {
  if (!options.outPath.empty()) {
    const std::string size = std::to_string(shape.width) + " x " + std::to_string(shape.height);
    const std::string coding =
        options.codec == VideoCodec::Uncompressed
            ? std::string(shape.bitCount == 32 ? "uncompressed RGB32" : "uncompressed RGB24")
            : "Motion-JPEG, quality " + std::to_string(options.quality);
    std::printf("  video:  %s (%s, %s)\n", Utf8(options.outPath).c_str(), size.c_str(), coding.c_str());
  }
  if (!options.sheetPath.empty()) std::printf("  sheet:  %s\n", Utf8(options.sheetPath).c_str());
  if (!options.framesDirectory.empty()) {
    std::printf("  frames: %s ...\n", Utf8(RenderOutputs::FramePath(options.framesDirectory, 0)).c_str());
  }
}

int RenderSlideshow(IWICImagingFactory* factory, const RenderOptions& options,
                    const std::vector<std::wstring>& pictures) {
  ShowSummary summary;
  std::string error;
  if (FAILED(RenderShow(factory, options, pictures, &summary, &error)))
    return Fail(error, Interrupted() ? kExitInterrupted : kExitFailure);
  std::printf("%s\n", summary.text.c_str());
  PrintOutputs(options, summary.shape);
  return 0;
}

int Render(const RenderOptions& options) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, &factory);
  if (FAILED(result))
    return Fail("the Windows Imaging Component is not available: " + DescribeResult(result));

  std::string error;
  PictureSelection selection;
  bool usage = false;
  if (FAILED(SelectPictures(options, &selection, &usage, &error)))
    return Fail(error, usage ? kExitUsage : kExitFailure);
  if (selection.slideshow) return RenderSlideshow(factory.Get(), options, selection.pictures);

  ComPtr<IBaseFilter> filter;
  std::string origin;
  if (FAILED(CreateMolvaneFilter(&filter, &origin, &error))) return Fail(error);
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  // Queried by their identifiers: the public header declares no __uuidof for them.
  if (FAILED(result = filter->QueryInterface(IID_ITransitionControl, &control))) {
    return Fail("the filter does not answer ITransitionControl: " + DescribeResult(result));
  }
  if (FAILED(result = filter->QueryInterface(IID_ITransitionFormat, &format))) {
    return Fail("the filter does not answer ITransitionFormat: " + DescribeResult(result));
  }
  if (FAILED(ApplyFormat(format.Get(), options, &error))) return Fail(error);

  const FrameShape shape = FilterShape(format.Get());
  Frame from, to;
  if (selection.pictures.empty()) {
    from = FitClassicFrame(BuiltinFromPicture(), options.fit, shape);
    to = FitClassicFrame(BuiltinToPicture(), options.fit, shape);
  } else if (FAILED(LoadPicture(factory.Get(), selection.pictures[0], options.fit, &from, &error, shape)) ||
             FAILED(LoadPicture(factory.Get(), selection.pictures[1], options.fit, &to, &error, shape))) {
    return Fail(error);
  }
  if (!Configure(control.Get(), options, from, to, &error)) return Fail(error);

  const int expectedFrames =
      options.framesPerSecond != 0
          ? ExpectedFrameCountForInterval(options.startSeconds, options.stopSeconds,
                                          FrameIntervalForRate(options.framesPerSecond))
          : ExpectedFrameCount(options.startSeconds, options.stopSeconds, options.intervalSeconds);
  if (!FitsInAvi(factory.Get(), options, {&from, &to}, expectedFrames, &error)) return Fail(error);
  RenderOutputs outputs(factory.Get(), options, expectedFrames);
  if (FAILED(outputs.Open(&error))) return Fail(error);

  FrameTap* tap = new FrameTap(
      [&outputs](int index, long long mediaStart, const std::uint8_t* frame) {
        return outputs.TakeFrame(index, mediaStart, frame);
      },
      shape.Bytes());
  ComPtr<FrameTap> tapHolder;
  tapHolder.Attach(tap);
  {
    RenderGraph graph;
    if (FAILED(graph.Build(filter.Get(), outputs.AviSink(), tap, &error, outputs.EncodedSource(),
                           shape.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24)))
      return Fail(error);
    if (options.printGraph) std::fputs(DescribeGraph(graph.Graph()).c_str(), stdout);
    ProgressBar progress(expectedFrames, ProgressBar::StandardErrorIsTerminal());
    const REFERENCE_TIME start = options.HasRange() ? SecondsToUnits(options.startSeconds) : -1;
    result = graph.Run(tap, &progress, &error, start, SecondsToUnits(options.stopSeconds));
  }
  std::string runError = error;
  if (FAILED(RunOutcome(options, &outputs, tap, result, runError, &error)))
    return Fail(error,
                FAILED(result) && error == runError && Interrupted() ? kExitInterrupted : kExitFailure);
  if (FAILED(outputs.Commit(&error))) return Fail(error);

  const int frames = tap->FramesSeen();
  const char* kindName = KindName(options.kind);
  const std::string spacing =
      options.framesPerSecond != 0
          ? Number(options.framesPerSecond) + " frames a second"
          : "a frame every " +
                Number(std::floor(FilterIntervalSeconds(options.intervalSeconds) * 1000.0) / 1000.0) + " s";
  std::printf(
      "rendered %d frame%s of %s (%s s, %s) at %s with the filter from %s\n", frames, frames == 1 ? "" : "s",
      kindName != nullptr ? kindName : ("kind " + std::to_string(options.kind)).c_str(),
      Number(options.durationSeconds).c_str(), spacing.c_str(), DescribeShape(shape).c_str(), origin.c_str());
  PrintOutputs(options, shape);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseOptions(argc - 1, argv + 1, &options, &error)) return Fail(error, kExitUsage);
  if (options.showHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("COM cannot be initialised");
  CatchInterruption();
  const int status = Render(options);
  CoUninitialize();
  return status;
}
