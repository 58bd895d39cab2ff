#include "catalogue_render.h"

#include <wrl/client.h>

#include <vector>

#include "address_space.h"
#include "catalogue_sheet.h"
#include "filter_settings.h"
#include "frame_tap.h"
#include "kinds.h"
#include "pending_file.h"
#include "picture_decoder.h"
#include "pixel_formats.h"
#include "png_writer.h"
#include "progress.h"
#include "render_graph.h"
#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// Each cell is a frame of one transition of kCatalogueFrames intervals, the graph sought
// to it alone. Frame k shows the progress (k + 1) / kCatalogueFrames, so the steps are
// frames 1023, 2047, 3071 and 4095, and 0 % is the first frame, whose 1/4096 is below the
// finest step of either precision (1/1024, and 1 %).
constexpr double kCatalogueIntervalSeconds = 1.0;
constexpr REFERENCE_TIME kCatalogueInterval = kUnitsPerSecond;
constexpr int kCatalogueFrames = 4096;

int FrameOfStep(int percent) { return percent == 0 ? 0 : kCatalogueFrames * percent / 100 - 1; }

// The one frame a run is for, kept on the streaming thread.
struct Capture {
  REFERENCE_TIME wanted = 0;
  bool taken = false;
  CatalogueSheet* sheet = nullptr;  // the frame is drawn into it during the callback
  int row = 0;
  int step = 0;
};

std::string CannotWrite(const std::wstring& path, HRESULT result) {
  return "cannot write '" + Utf8(path) + "': " + DescribeResult(result);
}

// A sheet that is a folder, or one of the pictures, is refused before anything is rendered.
HRESULT CheckTarget(const RenderRequest& request, std::string* error) {
  const std::wstring& path = request.cataloguePath;
  if (IsFolder(path)) {
    *error = "cannot write '" + Utf8(path) + "': it is a folder";
    return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  }
  for (const std::wstring& picture : request.pictures) {
    if (!SameFile(path, picture)) continue;
    *error = "--catalogue '" + Utf8(path) + "' is the picture '" + Utf8(picture) +
             "': choose another file for the output";
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  }
  return S_OK;
}

HRESULT CheckSheetSize(const CatalogueLayout& layout, const FrameFormat& format, std::string* error) {
  const unsigned long long bytes = 3ULL * layout.Width() * layout.Height();
  if (bytes <= kLargestCatalogueBytes) return S_OK;
  *error = "--size " + std::to_string(format.width) + "x" + std::to_string(format.height) +
           " makes a catalogue of " + std::to_string(layout.Width()) + " x " +
           std::to_string(layout.Height()) + " pixels, more than the " +
           std::to_string(kLargestCatalogueBytes >> 20) + " MiB a sheet may take: ask a smaller --size";
  return E_OUTOFMEMORY;
}

// Every kind's frames through the graph, each run sought to the frame of one step.
HRESULT DrawCells(RenderSession* session, const RenderRequest& request, CatalogueSheet* sheet,
                  std::string* error) {
  Capture capture;
  capture.sheet = sheet;
  ComPtr<FrameTap> tap;
  tap.Attach(new FrameTap(
      [&capture](int, long long mediaStart, const std::uint8_t* frame) {
        if (capture.taken || mediaStart != capture.wanted) return S_OK;
        capture.taken = true;
        capture.sheet->Add(capture.row, capture.step, frame);
        return S_OK;
      },
      session->Format().FrameBytes()));
  RenderGraph graph;
  GraphRequest filters;
  filters.source = session->Filter();
  filters.tap = tap.Get();
  filters.subtype = *PixelFormatOf(session->Format().bitCount).subtype;
  HRESULT result = graph.Build(filters, error);
  if (FAILED(result)) return result;

  ITransitionControl* control = session->Control();
  const int cells = static_cast<int>(request.kinds.size()) * kCatalogueStepCount;
  ProgressBar progress(cells, ProgressBar::StandardErrorIsTerminal(), "frames");
  for (int row = 0; row < static_cast<int>(request.kinds.size()) && SUCCEEDED(result); ++row) {
    control->SetTransitionType(request.kinds[row]);  // one of the kinds the filter composes
    for (int step = 0; step < kCatalogueStepCount && SUCCEEDED(result); ++step) {
      capture.row = row;
      capture.step = step;
      capture.taken = false;
      capture.wanted = FrameOfStep(kCatalogueSteps[step]) * kCatalogueInterval;
      GraphRun run;
      run.start = run.stop = capture.wanted;
      run.stopWanted = request.stopWanted;
      std::string runError;
      result = graph.Run(run, &runError);
      if (FAILED(result)) {
        *error = result == E_ABORT ? runError
                                   : KindLabel(request.kinds[row]) + " at " +
                                         std::to_string(kCatalogueSteps[step]) + " %: " + runError;
      } else if (!capture.taken) {
        *error = "the filter gave no frame of " + KindLabel(request.kinds[row]) + " at " +
                 std::to_string(kCatalogueSteps[step]) + " %";
        result = VFW_E_SAMPLE_REJECTED_EOS;
      }
      progress.Update(row * kCatalogueStepCount + step + 1);
    }
  }
  progress.Finish();
  return result;
}

// The sheet encoded into its temporary and put in place whole, after any other run's
// commit; a stop wanted while it was encoded (a large sheet takes seconds) leaves nothing.
HRESULT WriteSheet(IWICImagingFactory* factory, const RenderRequest& request, PendingFile* file,
                   const Bitmap& sheet, std::string* error) {
  HRESULT result = WritePng(factory, file->TemporaryPath(), sheet);
  if (FAILED(result)) {
    *error = CannotWrite(file->FinalPath(), result);
    return result;
  }
  if (request.stopWanted && request.stopWanted()) {
    *error = "interrupted; nothing was written";
    return E_ABORT;
  }
  CommitLock lock;
  if (FAILED(result = lock.Result())) {
    *error = "another molvane-render is putting its outputs in place: " + DescribeResult(result);
    return result;
  }
  if (FAILED(result = file->Commit())) *error = CannotWrite(file->FinalPath(), result);
  return result;
}

}  // namespace

HRESULT RenderCatalogue(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                        std::string* report, std::string* error) {
  const FrameFormat& format = session->Format();
  std::vector<std::string> names;
  for (LONG kind : request.kinds) names.push_back(KindLabel(kind));
  HRESULT result = CheckSheetSize(LayOutCatalogue(format.width, format.height, names), format, error);
  if (FAILED(result) || FAILED(result = CheckTarget(request, error))) return result;
  constexpr int kPictures = 2;  // held here until the filter has its copies
  if (!FrameSizeFits(OutputsFor(request, format), kPictures, error)) return E_OUTOFMEMORY;

  std::vector<Frame> pictures;
  ITransitionControl* control = session->Control();
  if (FAILED(result = LoadPictures(factory, request.pictures, request.fit, format, &pictures, error)) ||
      FAILED(result = ApplyImages(control, pictures[0], pictures[1], error)))
    return result;
  std::vector<Frame>().swap(pictures);  // the filter holds its own copies
  control->SetFrameInterval(kCatalogueIntervalSeconds);
  if (FAILED(result =
                 ApplyDuration(control, "--duration", kCatalogueFrames * kCatalogueIntervalSeconds, error)))
    return result;

  // Written into a temporary from the start, so an unwritable one fails before the work.
  RemoveStalePartials(FolderPrefix(request.cataloguePath));
  PendingFile file(request.cataloguePath);
  if (FAILED(result = WriteWholeFile(file.TemporaryPath(), {}))) {
    *error = CannotWrite(request.cataloguePath, result);
    return result;
  }
  CatalogueSheet sheet(format, names);
  if (FAILED(result = DrawCells(session, request, &sheet, error)) ||
      FAILED(result = WriteSheet(factory, request, &file, sheet.Sheet(), error)))
    return result;

  std::string style;
  if (request.filter.style.given) {
    style = ", " + EasingLabel(request.filter.style.easing) + " easing, softness " +
            Number(request.filter.style.softness / double(kLargestEdgeSoftness));
  }
  const int kinds = static_cast<int>(request.kinds.size());
  *report = "catalogue of " + std::to_string(kinds) + " kind" + (kinds == 1 ? "" : "s") +
            ", each at 0, 25, 50, 75 and 100 %" + style + ", frames of " + DescribeFrameFormat(format) +
            " with the filter from " + session->Origin() + "\n  catalogue: " + Utf8(request.cataloguePath) +
            " (" + std::to_string(sheet.Sheet().width) + " x " + std::to_string(sheet.Sheet().height) + ")\n";
  return S_OK;
}

}  // namespace molvane::render
