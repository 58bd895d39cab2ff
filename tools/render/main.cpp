// molvane-render: renders a transition between two pictures through the Molvane filter
// in a DirectShow graph, into an AVI file, PNG frames and a contact sheet.
#include <dshow.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cmath>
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
#include "png_writer.h"
#include "render_graph.h"
#include "text.h"

using Microsoft::WRL::ComPtr;
using namespace molvane::render;

namespace {

// kExitUsage is for options that ParseOptions rejects; other failures use kExitFailure, except an
// interrupted run, which has its own code.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Seconds in 100 ns units, truncated as the filter truncates.
REFERENCE_TIME SecondsToUnits(double seconds) { return static_cast<REFERENCE_TIME>(seconds * 10000000.0); }

// Returns the exit code, so a caller can report and leave in one statement.
int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "molvane-render: %s\n", message.c_str());
  return code;
}

// Gives at most six significant digits, without trailing zeros: 2.50 becomes "2.5".
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value + 0.0);  // + 0.0: no "-0"
  return text;
}

// One frame's bytes in the .avi: exact when uncompressed; for Motion-JPEG, the larger of
// the two pictures encoded, with a quarter more for the mixed frames between them.
ULONGLONG FrameBytesEstimate(IWICImagingFactory* factory, const RenderOptions& options, const Frame& from,
                             const Frame& to) {
  if (options.codec == VideoCodec::Rgb24) return kFrameBytes;
  ULONGLONG largest = 0;
  for (const Frame* picture : {&from, &to}) {
    std::vector<std::uint8_t> bytes;
    // A picture that cannot be encoded here counts as kLargestJpegFrame bytes, so the estimate
    // falls back to a fixed size instead of failing.
    if (FAILED(EncodePictureBytes(factory, GUID_ContainerFormatJpeg, BitmapFromFrame(picture->data()),
                                  options.quality, &bytes)))
      return kLargestJpegFrame;
    largest = bytes.size() > largest ? bytes.size() : largest;
  }
  // 40000 bytes for the larger picture are counted as 50000.
  return largest + largest / 4;
}

// Refuses, before any work, a video the AVI file cannot hold.
bool FitsInAvi(IWICImagingFactory* factory, const RenderOptions& options, const Frame& from, const Frame& to,
               int frames, std::string* error) {
  if (options.outPath.empty()) return true;
  const ULONGLONG frameBytes = FrameBytesEstimate(factory, options, from, to);
  const ULONGLONG projected = ProjectedAviBytes(frames, frameBytes);
  if (projected <= kLargestAviBytes) return true;
  char gibibytes[32];
  // The shift divides by 2^30: 3221225472 bytes print as "3.0".
  std::snprintf(gibibytes, sizeof gibibytes, "%.1f", double(projected) / (1ULL << 30));
  *error = "the video would be about " + std::string(gibibytes) + " GiB (" + std::to_string(frames) +
           " frames), more than the 2 GiB an AVI file holds: shorten --duration, " + "lengthen --interval" +
           (options.codec == VideoCodec::Rgb24 ? " or use --codec mjpeg" : "");
  return false;
}

std::string WriteFailure(const std::wstring& path, HRESULT result) {
  std::string reason = DescribeResult(result);
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) reason += ": an AVI file holds at most 2 GiB";
  return "cannot write '" + Utf8(path) + "': " + reason;
}

// Hands the settings to the filter, whose refusals are the user's to see.
bool Configure(ITransitionControl* control, const RenderOptions& options, const Frame& from, const Frame& to,
               std::string* error) {
  // Stops at the first refusal it checks, so *error names one setting and later ones are not
  // applied.
  HRESULT result = control->SetImages(from.data(), to.data());
  if (FAILED(result)) {
    *error = "the filter cannot take the pictures: " + DescribeResult(result);
    return false;
  }
  control->SetTransitionType(options.kind);  // one of the kinds the filter composes
  result = control->SetDuration(options.durationSeconds);
  if (FAILED(result)) {
    *error = "the filter refused --duration " + Number(options.durationSeconds) +
             ": a duration is a finite number of seconds, 0 or more (" + DescribeResult(result) + ")";
    return false;
  }
  // The filter gets the converted interval, while the message quotes the value the user gave.
  result = control->SetFrameInterval(FilterIntervalSeconds(options.intervalSeconds));
  if (FAILED(result)) {
    *error = "the filter refused --interval " + Number(options.intervalSeconds) +
             ": an interval is 0.001 to 10 seconds (" + DescribeResult(result) + ")";
    return false;
  }
  return true;
}

// Checks the pictures, the filter, its settings and the projected video size before any output is
// opened. The tap then hands the frames that pass through the graph to the outputs, and only a run
// without failures is committed. Failures are reported through Fail, whose code becomes the exit
// status.
int Render(const RenderOptions& options) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, &factory);
  if (FAILED(result))
    return Fail("the Windows Imaging Component is not available: " + DescribeResult(result));

  std::string error;
  Frame from, to;
  // An empty fromPath selects both built-in pictures; toPath is not looked at then. Otherwise the
  // second picture is loaded only if the first one was, so error describes the one that failed.
  if (options.fromPath.empty()) {
    from = BuiltinFromPicture();
    to = BuiltinToPicture();
  } else if (FAILED(LoadPicture(factory.Get(), options.fromPath, options.fit, &from, &error)) ||
             FAILED(LoadPicture(factory.Get(), options.toPath, options.fit, &to, &error))) {
    return Fail(error);
  }

  ComPtr<IBaseFilter> filter;
  std::string origin;
  if (FAILED(CreateMolvaneFilter(&filter, &origin, &error))) return Fail(error);
  ComPtr<ITransitionControl> control;
  // Queried by its identifier: the public header declares no __uuidof for the interface.
  if (FAILED(result = filter->QueryInterface(IID_ITransitionControl, &control))) {
    return Fail("the filter does not answer ITransitionControl: " + DescribeResult(result));
  }
  if (!Configure(control.Get(), options, from, to, &error)) return Fail(error);

  const int expectedFrames =
      ExpectedFrameCount(options.startSeconds, options.stopSeconds, options.intervalSeconds);
  if (!FitsInAvi(factory.Get(), options, from, to, expectedFrames, &error)) return Fail(error);
  RenderOutputs outputs(factory.Get(), options, expectedFrames);
  if (FAILED(outputs.Open(&error))) return Fail(error);

  // The callback holds outputs by reference. outputs is declared before tapHolder, so this
  // function lets go of the tap before outputs is destroyed.
  FrameTap* tap = new FrameTap([&outputs](int index, long long mediaStart, const std::uint8_t* frame) {
    return outputs.TakeFrame(index, mediaStart, frame);
  });
  ComPtr<FrameTap> tapHolder;
  // Attach takes over the reference the new tap starts with; assigning the pointer would add a
  // second one that nobody releases.
  tapHolder.Attach(tap);
  {
    // The block ends the graph's life before the failures are examined and the outputs committed.
    RenderGraph graph;
    if (FAILED(graph.Build(filter.Get(), outputs.AviSink(), tap, &error, outputs.EncodedSource())))
      return Fail(error);
    if (options.printGraph) std::fputs(DescribeGraph(graph.Graph()).c_str(), stdout);
    ProgressBar progress(expectedFrames, ProgressBar::StandardErrorIsTerminal());
    // -1 tells Run that no range was asked for; otherwise 1.5 seconds become 15000000 units.
    const REFERENCE_TIME start = options.HasRange() ? SecondsToUnits(options.startSeconds) : -1;
    // The result is kept until the more specific causes below have been examined, since a failed
    // write can also make the run fail.
    result = graph.Run(tap, &progress, &error, start, SecondsToUnits(options.stopSeconds));
  }
  // The write that failed, named by its path, before what it made fail downstream.
  const HRESULT aviFailure = outputs.AviSink() != nullptr ? outputs.AviSink()->Stream().FirstFailure() : S_OK;
  if (FAILED(aviFailure)) return Fail(WriteFailure(options.outPath, aviFailure));
  // With no frames directory, a failure in the tap is put down to encoding the video.
  if (FAILED(tap->FirstFailure())) {
    if (options.framesDirectory.empty())
      return Fail("cannot encode the video '" + Utf8(options.outPath) +
                  "': " + DescribeResult(tap->FirstFailure()));
    return Fail("cannot write the frames into '" + Utf8(options.framesDirectory) +
                "': " + DescribeResult(tap->FirstFailure()));
  }
  // An interrupted run differs from a failed one only in its exit code; the outputs stay
  // uncommitted in both.
  if (FAILED(result)) return Fail(error, Interrupted() ? kExitInterrupted : kExitFailure);
  if (FAILED(outputs.Commit(&error))) return Fail(error);

  const int frames = tap->FramesSeen();
  const char* kindName = KindName(options.kind);
  // Shows whole milliseconds, rounded down: a converted interval of 0.0405 gives 40.5, then 40,
  // and prints as 0.04.
  const double interval = std::floor(FilterIntervalSeconds(options.intervalSeconds) * 1000.0) / 1000.0;
  // The strings built in the arguments live until printf returns, so their c_str() pointers stay
  // valid.
  std::printf("rendered %d frame%s of %s (%s s, a frame every %s s) with the filter from %s\n", frames,
              frames == 1 ? "" : "s",
              kindName != nullptr ? kindName : ("kind " + std::to_string(options.kind)).c_str(),
              Number(options.durationSeconds).c_str(), Number(interval).c_str(), origin.c_str());
  if (!options.outPath.empty()) {
    std::printf("  video:  %s (320 x 240, %s)\n", Utf8(options.outPath).c_str(),
                options.codec == VideoCodec::Rgb24
                    ? "RGB24"
                    : ("Motion-JPEG, quality " + std::to_string(options.quality)).c_str());
  }
  if (!options.sheetPath.empty()) std::printf("  sheet:  %s\n", Utf8(options.sheetPath).c_str());
  // Only the first frame's path is shown, as a sample of the names.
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
  // Help is answered above without COM. Nothing is uninitialised here, as a failed CoInitializeEx
  // needs no counterpart.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("COM cannot be initialised");
  CatchInterruption();
  // The COM pointers live inside Render, so they are released before CoUninitialize runs.
  const int status = Render(options);
  CoUninitialize();
  return status;
}
