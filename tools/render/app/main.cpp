// molvane-render: renders a transition between two pictures, or a slideshow of many,
// through the Molvane filter in a DirectShow graph, into an AVI file, PNG frames and a
// contact sheet. This file parses the command line and hands the render to the
// transition or the slideshow.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "audio_decoder.h"
#include "catalogue_render.h"
#include "filter_settings.h"
#include "interruption.h"
#include "kinds.h"
#include "options.h"
#include "picture_decoder.h"
#include "picture_sources.h"
#include "render_session.h"
#include "show_render.h"
#include "text.h"
#include "transition_render.h"
#include "yuv_stream.h"

using Microsoft::WRL::ComPtr;
using namespace molvane::render;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "molvane-render: %s\n", message.c_str());
  return code;
}

void Warn(const std::string& message) {
  std::fprintf(stderr, "molvane-render: warning: %s\n", message.c_str());
}

// What the sources give besides their pictures, said before the render: the tool's own
// earlier outputs left out of folders.
void WarnAboutFindings(const FolderFindings& findings) {
  if (findings.ownOutputs == 0) return;
  Warn("left out " + std::to_string(findings.ownOutputs) + " PNG file" +
       (findings.ownOutputs == 1 ? "" : "s") +
       " that molvane-render wrote (frames or contact sheets) in the folders read");
}

// A frames folder inside a picture folder would be read as pictures by the next run.
bool FramesOutsideSources(const RenderOptions& options, const PictureSelection& selection,
                          std::string* error) {
  if (options.framesDirectory.empty()) return true;
  for (const std::wstring& folder : selection.findings.folders) {
    if (!IsWithinFolder(options.framesDirectory, folder)) continue;
    *error = "--frames '" + Utf8(options.framesDirectory) + "' is in the picture folder '" + Utf8(folder) +
             "': its frames would become pictures; choose a folder outside it";
    return false;
  }
  return true;
}

// --skip-unreadable: every picture that does not decode is named and left out, its
// timing with it.
void KeepDecodablePictures(IWICImagingFactory* factory, RenderRequest* request) {
  RenderRequest kept;
  const bool timed = request->timings.size() == request->pictures.size() &&
                     request->timingOrigins.size() == request->pictures.size();
  for (std::size_t index = 0; index < request->pictures.size(); ++index) {
    std::string problem;
    if (FAILED(CheckPicture(factory, request->pictures[index], &problem))) {
      Warn("left out: " + problem);
      continue;
    }
    kept.pictures.push_back(request->pictures[index]);
    if (!timed) continue;
    kept.timings.push_back(request->timings[index]);
    kept.timingOrigins.push_back(request->timingOrigins[index]);
  }
  request->pictures = std::move(kept.pictures);
  request->timings = std::move(kept.timings);
  request->timingOrigins = std::move(kept.timingOrigins);
}

// The values the command line gives the filter's timing, refused as mistakes of the
// command line before any picture is decoded.
HRESULT CheckTiming(RenderSession* session, const RenderRequest& request, bool slideshow,
                    std::string* error) {
  ITransitionControl* control = session->Control();
  HRESULT result = ApplyInterval(control, request.filter.spacing, error);
  if (SUCCEEDED(result)) result = ApplyDuration(control, "--duration", request.durationSeconds, error);
  if (SUCCEEDED(result) && slideshow) result = ApplyDuration(control, "--hold", request.holdSeconds, error);
  if (FAILED(result) || !slideshow) return result;
  // A part of a show shorter than one interval would give no frame while the summary
  // named it: refused, unless it is 0 on purpose.
  const FrameSpacing& spacing = request.filter.spacing;
  const std::string shorter = "it is shorter than " +
                              (spacing.ByRate() ? "a frame at --fps " + Number(spacing.framesPerSecond)
                                                : "--interval " + Number(spacing.intervalSeconds)) +
                              " (give 0 to leave it out)";
  const bool transitions = request.pictures.size() != 1;  // none between the pictures of a show of one
  const struct {
    const char* option;
    double seconds;
    bool rendered;
  } parts[] = {{"--hold", request.holdSeconds, true}, {"--duration", request.durationSeconds, transitions}};
  for (const auto& part : parts) {
    if (!part.rendered || !(part.seconds > 0) || SecondsToUnits(part.seconds) >= spacing.Units()) continue;
    *error = std::string(part.option) + " " + Number(part.seconds) + " gives no frame: " + shorter;
    return E_INVALIDARG;
  }
  // A list line's own times, each checked as its option's would be, the line named.
  for (std::size_t index = 0; index < request.timings.size(); ++index) {
    const PictureTiming& timing = request.timings[index];
    const std::string& origin = index < request.timingOrigins.size() ? request.timingOrigins[index] : "";
    const struct {
      const char* setting;
      const std::optional<double>& seconds;
      bool rendered;
    } own[] = {{"hold=", timing.holdSeconds, true},
               {"duration=", timing.durationSeconds, index + 1 < request.pictures.size()}};
    for (const auto& part : own) {
      if (!part.seconds || !part.rendered) continue;
      std::string refusal;
      if (FAILED(ApplyDuration(control, part.setting, *part.seconds, &refusal))) {
        *error = origin + ": " + refusal;
        return E_INVALIDARG;
      }
      if (*part.seconds > 0 && SecondsToUnits(*part.seconds) < spacing.Units()) {
        *error = origin + ": " + part.setting + Number(*part.seconds) + " gives no frame: " + shorter;
        return E_INVALIDARG;
      }
    }
  }
  return S_OK;
}

// --catalogue: the sheet of the kinds, the run's only output.
int Catalogue(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request) {
  std::string report, error;
  if (FAILED(RenderCatalogue(factory, session, request, &report, &error)))
    return Fail(error, Interrupted() ? kExitInterrupted : kExitFailure);
  std::fputs(report.c_str(), stdout);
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
  FolderReading reading;
  reading.recursive = options.recursive;
  if (FAILED(SelectPictures(options.sources, options.holdGiven, &selection, &usage, &error, reading)))
    return Fail(error, usage ? kExitUsage : kExitFailure);
  if (selection.slideshow && options.rangeGiven) return Fail(kRangeOfShowRefusal, kExitUsage);
  if (selection.slideshow && !options.cataloguePath.empty()) return Fail(kCatalogueOfShowRefusal, kExitUsage);
  if (!FramesOutsideSources(options, selection, &error)) return Fail(error, kExitUsage);
  unsigned long seed = options.seed;
  if (options.shuffle) {
    if (!options.seedGiven) seed = std::random_device()();
    ShufflePictures(&selection.pictures, seed, &selection);
  }
  if (options.fitAudio && !selection.slideshow)
    return Fail("--fit-audio fits a slideshow's holds to the track, and a transition has none: add --hold",
                kExitUsage);
  RenderRequest request = RequestFor(options, selection.pictures);
  // A track the platform cannot decode is refused before anything is written.
  if (!options.audioPath.empty()) {
    std::unique_ptr<AudioDecoder> decoder;
    if (FAILED(AudioDecoder::Open(options.audioPath, &decoder, &error))) return Fail(error);
    request.outputs.audio = std::move(decoder);
  }
  const bool timed = std::any_of(selection.timings.begin(), selection.timings.end(),
                                 [](const PictureTiming& timing) { return !timing.IsEmpty(); });
  if (timed) {
    request.timings = selection.timings;
    request.timingOrigins = selection.origins;
  }
  request.stopWanted = Interrupted;

  RenderSession session(factory.Get());
  if (FAILED(session.Open(request.filter, &error)))
    return Fail(error, session.RefusedSetting() ? kExitUsage : kExitFailure);
  if (FAILED(CheckTiming(&session, request, selection.slideshow, &error))) return Fail(error, kExitUsage);
  WarnAboutFindings(selection.findings);
  if (options.skipUnreadable && !request.pictures.empty()) {
    KeepDecodablePictures(factory.Get(), &request);
    const std::size_t least = selection.slideshow ? 1 : 2;
    if (request.pictures.size() < least)
      return Fail("too few pictures decode to render: " + std::to_string(request.pictures.size()) + " of " +
                  std::to_string(selection.pictures.size()));
  }
  if (!options.cataloguePath.empty()) return Catalogue(factory.Get(), &session, request);
  std::string report;
  result = selection.slideshow ? RenderSlideshow(factory.Get(), &session, request, &report, &error)
                               : RenderTransition(factory.Get(), &session, request, &report, &error);
  if (FAILED(result)) return Fail(error, session.Interrupted() ? kExitInterrupted : kExitFailure);
  // With the video on standard output, what the tool says goes to standard error.
  FILE* said = WritesToStandardOutput(request.outputs) ? stderr : stdout;
  std::fputs(report.c_str(), said);
  if (options.shuffle) std::fprintf(said, "  order:  --shuffle --seed %lu\n", seed);
  // Said now, not at the exit: the system's sound decoding may still be winding down then.
  std::fflush(said);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseOptions(argc - 1, argv + 1, &options, &error)) return Fail(error, kExitUsage);
  if (options.listKinds) {
    std::fputs(KindCatalogue().c_str(), stdout);
    return 0;
  }
  if (options.showHelp) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  // A video poured onto a terminal helps no one.
  if (options.outPath == kStandardOutputPath &&
      GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR)
    return Fail(
        "--out - writes the video to standard output, which is a terminal: pipe it into an encoder "
        "(| ffmpeg -i - show.mp4)",
        kExitUsage);
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("COM cannot be initialised");
  CatchInterruption();
  const int status = Render(options);
  CoUninitialize();
  if (!options.audioPath.empty()) {
    // Under Wine the sound decoder's GStreamer threads can outlive its shutdown and fault
    // in the libraries' teardown at the exit, turning a finished run into a crash: once
    // everything is written and said, the process ends without that teardown.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  }
  return status;
}
