// molvane-render: renders a transition between two pictures through the Molvane filter
// in a DirectShow graph, into an AVI file, PNG frames and a contact sheet.
#include <dshow.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "builtin_pictures.h"
#include "filter_loader.h"
#include "graph_report.h"
#include "images.h"
#include "interruption.h"
#include "molvane.h"
#include "options.h"
#include "outputs.h"
#include "render_graph.h"
#include "text.h"

using Microsoft::WRL::ComPtr;
using namespace molvane::render;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "molvane-render: %s\n", message.c_str());
  return code;
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The frame format, the rate and the blend, through the filter's second interface.
// The format comes first: it decides the size of the images handed over next.
bool ConfigureFormat(ITransitionFormat* format, const RenderOptions& options, std::string* error) {
  HRESULT result = format->SetFrameFormat(options.width, options.height, options.bitCount);
  if (FAILED(result)) {
    *error = "the filter refused --size " + std::to_string(options.width) + "x" +
             std::to_string(options.height) +
             (options.bitCount == 32 ? " --format rgb32" : " --format rgb24") +
             ": a frame is 1 to 8192 pixels a side (" + DescribeResult(result) + ")";
    return false;
  }
  format->SetSmoothBlend(options.percentSteps ? FALSE : TRUE);
  if (options.framesPerSecond != 0) {
    result = format->SetFrameIntervalTime(FrameIntervalForRate(options.framesPerSecond));
    if (FAILED(result)) {
      *error = "the filter refused --fps " + Number(options.framesPerSecond) +
               ": a rate is 0.1 to 1000 frames a second (" + DescribeResult(result) + ")";
      return false;
    }
  }
  return true;
}

// Hands the settings to the filter, whose refusals are the user's to see.
bool Configure(ITransitionControl* control, const RenderOptions& options, const Frame& from, const Frame& to,
               std::string* error) {
  HRESULT result = control->SetImages(from.data(), to.data());
  if (FAILED(result)) {
    *error = "the filter cannot take the pictures: " + DescribeResult(result);
    return false;
  }
  control->SetTransitionType(options.kind);
  result = control->SetDuration(options.durationSeconds);
  if (FAILED(result)) {
    *error = "the filter refused --duration " + Number(options.durationSeconds) +
             ": a duration is a finite number of seconds, 0 or more (" + DescribeResult(result) + ")";
    return false;
  }
  if (options.framesPerSecond != 0) return true;  // set through ITransitionFormat
  result = control->SetFrameInterval(options.intervalSeconds);
  if (FAILED(result)) {
    *error = "the filter refused --interval " + Number(options.intervalSeconds) +
             ": an interval is 0.001 to 10 seconds (" + DescribeResult(result) + ")";
    return false;
  }
  return true;
}

int Render(const RenderOptions& options) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, &factory);
  if (FAILED(result))
    return Fail("the Windows Imaging Component is not available: " + DescribeResult(result));

  std::string error;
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
  if (!ConfigureFormat(format.Get(), options, &error)) return Fail(error);

  const FrameShape shape = ShapeOf(options);
  Frame from, to;
  if (options.fromPath.empty()) {
    from = FitClassicFrame(BuiltinFromPicture(), options.fit, shape);
    to = FitClassicFrame(BuiltinToPicture(), options.fit, shape);
  } else if (FAILED(LoadPicture(factory.Get(), options.fromPath, options.fit, &from, &error, shape)) ||
             FAILED(LoadPicture(factory.Get(), options.toPath, options.fit, &to, &error, shape))) {
    return Fail(error);
  }
  if (!Configure(control.Get(), options, from, to, &error)) return Fail(error);

  const int expectedFrames = options.framesPerSecond != 0
                                 ? ExpectedFrameCountForInterval(
                                       options.durationSeconds, FrameIntervalForRate(options.framesPerSecond))
                                 : ExpectedFrameCount(options.durationSeconds, options.intervalSeconds);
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
    if (FAILED(graph.Build(filter.Get(), outputs.AviSink(), tap, &error,
                           shape.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24)))
      return Fail(error);
    if (options.printGraph) std::fputs(DescribeGraph(graph.Graph()).c_str(), stdout);
    ProgressBar progress(expectedFrames, ProgressBar::StandardErrorIsTerminal());
    if (FAILED(result = graph.Run(tap, &progress, &error)))
      return Fail(error, Interrupted() ? kExitInterrupted : kExitFailure);
  }
  if (FAILED(tap->FirstFailure())) {
    return Fail("cannot write the frames into '" + Utf8(options.framesDirectory) +
                "': " + DescribeResult(tap->FirstFailure()));
  }
  if (FAILED(outputs.Commit(&error))) return Fail(error);

  const int frames = tap->FramesSeen();
  const char* kindName = KindName(options.kind);
  const std::string spacing = options.framesPerSecond != 0
                                  ? Number(options.framesPerSecond) + " frames a second"
                                  : "a frame every " + Number(options.intervalSeconds) + " s";
  std::printf("rendered %d frames of %s (%s s, %s) with the filter from %s\n", frames,
              kindName != nullptr ? kindName : ("kind " + std::to_string(options.kind)).c_str(),
              Number(options.durationSeconds).c_str(), spacing.c_str(), origin.c_str());
  if (!options.outPath.empty())
    std::printf("  video:  %s (%d x %d, RGB%d)\n", Utf8(options.outPath).c_str(), shape.width, shape.height,
                shape.bitCount);
  if (!options.sheetPath.empty()) std::printf("  sheet:  %s\n", Utf8(options.sheetPath).c_str());
  if (!options.framesDirectory.empty()) {
    std::printf("  frames: %s ...\n", Utf8(RenderOutputs::FramePath(options.framesDirectory, 0)).c_str());
  }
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
