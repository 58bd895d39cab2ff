/*
 * Measures pictures by putting each through the same decoding, fitting and encoding the run uses.
 * CheckPictures walks the built-in pictures or the paths, and its measure step hands each frame to
 * VideoFrameBytes, which keeps only the encoded length. UniformFrameBytes reuses that path for the
 * lower bound, last of all. The first failure returns at once, with *checked holding what was
 * counted until then.
 */
#include "picture_check.h"

#include "builtin_pictures.h"
#include "picture_decoder.h"
#include "text.h"

namespace molvane::render {

HRESULT VideoFrameBytes(IWICImagingFactory* factory, const OutputRequest& outputs, const Frame& frame,
                        ULONGLONG* bytes) {
  std::vector<std::uint8_t> buffer;
  const std::uint8_t* encoded = nullptr;
  std::size_t size = 0;
  const HRESULT result = EncodeVideoFrame(*outputs.codec, factory, frame.data(), outputs.format,
                                          outputs.quality, &buffer, &encoded, &size);
  *bytes = size;
  return result;
}

HRESULT UniformFrameBytes(IWICImagingFactory* factory, const OutputRequest& outputs, ULONGLONG* bytes) {
  return VideoFrameBytes(factory, outputs, Frame(outputs.format.FrameBytes()), bytes);
}

HRESULT CheckPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
                      const OutputRequest& outputs, const std::function<void(int checked)>& progress,
                      CheckedPictures* checked, std::string* error) {
  *checked = CheckedPictures();
  const bool video = !outputs.outPath.empty();
  const auto measure = [&](const Frame& frame, const std::string& name) {
    ULONGLONG bytes = 0;
    const HRESULT result = VideoFrameBytes(factory, outputs, frame, &bytes);
    if (FAILED(result)) *error = "cannot encode " + name + " for the video: " + DescribeResult(result);
    // The entry is added even after a failed encode; both loops then return that failure.
    checked->frameBytes.push_back(bytes);
    return result;
  };
  HRESULT result = S_OK;
  if (paths.empty()) {
    const std::vector<Frame> builtin = BuiltinPictures(fit, outputs.format);
    for (const Frame& frame : builtin) {
      // video is tested first, so without one the codec is never touched and result stays S_OK.
      if (video && FAILED(result = measure(frame, "the built-in picture"))) return result;
    }
    checked->count = static_cast<int>(builtin.size());
  }
  for (const std::wstring& path : paths) {
    // Declared inside the loop so that one picture's pixels are freed before the next is loaded.
    Frame frame;
    if (FAILED(result = LoadPicture(factory, path, fit, &frame, error, outputs.format))) return result;
    if (video && FAILED(result = measure(frame, "the picture '" + Utf8(path) + "'"))) return result;
    ++checked->count;
    if (progress) progress(checked->count);
  }
  if (video && FAILED(result = UniformFrameBytes(factory, outputs, &checked->uniformFrameBytes)))
    *error = "cannot encode a frame for the video: " + DescribeResult(result);
  return result;
}

}  // namespace molvane::render
