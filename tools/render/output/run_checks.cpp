#include "run_checks.h"

#include <cstdio>

#include "png_writer.h"
#include "text.h"

namespace molvane::render {
namespace {

// One frame's bytes in the .avi: exact when uncompressed; for Motion-JPEG, the largest of
// the pictures encoded, with a quarter more for the mixed frames between them.
ULONGLONG FrameBytesEstimate(IWICImagingFactory* factory, const RenderOptions& options,
                             const std::vector<const Frame*>& pictures) {
  const FrameShape shape = ShapeOf(options);
  if (options.codec == VideoCodec::Uncompressed) return shape.Bytes();
  ULONGLONG largest = 0;
  for (const Frame* picture : pictures) {
    std::vector<std::uint8_t> bytes;
    if (FAILED(EncodePictureBytes(factory, GUID_ContainerFormatJpeg, BitmapFromFrame(picture->data(), shape),
                                  options.quality, &bytes)))
      return LargestJpegFrame(shape);
    largest = bytes.size() > largest ? bytes.size() : largest;
  }
  return largest + largest / 4;
}

}  // namespace

bool FitsInAvi(IWICImagingFactory* factory, const RenderOptions& options,
               const std::vector<const Frame*>& pictures, int frames, std::string* error) {
  if (options.outPath.empty()) return true;
  const ULONGLONG frameBytes = FrameBytesEstimate(factory, options, pictures);
  const ULONGLONG projected = ProjectedAviBytes(frames, frameBytes);
  if (projected <= kLargestAviBytes) return true;
  char gibibytes[32];
  std::snprintf(gibibytes, sizeof gibibytes, "%.1f", double(projected) / (1ULL << 30));
  std::vector<std::string> remedies = {"shorten --duration",
                                       options.framesPerSecond != 0 ? "lower --fps" : "lengthen --interval"};
  if (!ShapeOf(options).IsClassic()) remedies.push_back("choose a smaller --size");
  if (options.codec == VideoCodec::Uncompressed) remedies.push_back("use --codec mjpeg");
  std::string remedy;
  for (std::size_t index = 0; index < remedies.size(); ++index) {
    remedy += (index == 0 ? "" : index + 1 == remedies.size() ? " or " : ", ") + remedies[index];
  }
  *error = "the video would be about " + std::string(gibibytes) + " GiB (" + std::to_string(frames) +
           " frames), more than the 2 GiB an AVI file holds: " + remedy;
  return false;
}

std::string WriteFailure(const std::wstring& path, HRESULT result) {
  std::string reason = DescribeResult(result);
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) reason += ": an AVI file holds at most 2 GiB";
  return "cannot write '" + Utf8(path) + "': " + reason;
}

HRESULT RunOutcome(const RenderOptions& options, RenderOutputs* outputs, FrameTap* tap, HRESULT runResult,
                   const std::string& runError, std::string* error) {
  const HRESULT aviFailure =
      outputs->AviSink() != nullptr ? outputs->AviSink()->Stream().FirstFailure() : S_OK;
  if (FAILED(aviFailure)) {
    *error = WriteFailure(options.outPath, aviFailure);
    return aviFailure;
  }
  if (FAILED(tap->FirstFailure())) {
    *error = options.framesDirectory.empty()
                 ? "cannot encode the video '" + Utf8(options.outPath) +
                       "': " + DescribeResult(tap->FirstFailure())
                 : "cannot write the frames into '" + Utf8(options.framesDirectory) +
                       "': " + DescribeResult(tap->FirstFailure());
    return tap->FirstFailure();
  }
  if (FAILED(runResult)) *error = runError;
  return runResult;
}

}  // namespace molvane::render
