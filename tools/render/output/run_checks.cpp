/*
 * Bounds the size of an .avi from below before a run, and afterwards reduces the places a failure
 * can surface to one message and one code. FitsInAvi adds the sound to the sum from
 * CertainAviBytes and builds its advice from the options in use. RunOutcome asks the outputs
 * first, then the tap, then the run's own result, and the first failure found is the one reported.
 */
#include "run_checks.h"

#include <cstdio>

#include "avi_limits.h"
#include "text.h"
#include "track_shape.h"

namespace molvane::render {

ULONGLONG CertainAviBytes(const VideoContents& contents) {
  // Of 100 frames with 90 pictures, 10 are charged at leastFrameBytes, and the 90 at their
  // measured total plus 90 times kAviBytesPerFrame. pictureFrames must not exceed frames, or this
  // count turns negative.
  const int otherFrames = contents.frames - contents.pictureFrames;
  return ProjectedAviBytes(otherFrames, contents.leastFrameBytes) + contents.pictureFrameBytes +
         ULONGLONG(contents.pictureFrames) * kAviBytesPerFrame;
}

bool FitsInAvi(const OutputRequest& options, const VideoContents& contents, ULONGLONG largestBytes,
               std::string* error) {
  // Leaves before options.codec is dereferenced further down.
  if (options.outPath.empty() || WritesYuv(options)) return true;
  ULONGLONG projected = CertainAviBytes(contents);
  // The music track's samples, one chunk of them beside each frame.
  if (options.audio) {
    // Samples up to the end of the last frame. One second of stereo at 48000 Hz adds 48000 * 2 * 2
    // = 192000 bytes, besides the cost of the chunks.
    const long long samples =
        FrameSampleBoundary(contents.frames, options.spacing.Units(), options.audio->Rate());
    projected += ULONGLONG(samples) * options.audio->Channels() * sizeof(std::int16_t) +
                 ULONGLONG(contents.frames) * kAviBytesPerFrame;
  }
  if (projected <= largestBytes) return true;
  const int frames = contents.frames;
  char gibibytes[32];
  // Divided by 2^30, so 3221225472 bytes print as "3.0".
  std::snprintf(gibibytes, sizeof gibibytes, "%.1f", double(projected) / (1ULL << 30));
  std::vector<std::string> remedies = {"shorten --duration",
                                       options.spacing.ByRate() ? "lower --fps" : "lengthen --interval"};
  if (!options.format.IsDefault()) remedies.push_back("choose a smaller --size");
  // Frames written as they are: the compressed default is far smaller.
  if (options.codec->encode == nullptr) remedies.push_back("use --codec " + std::string(kMotionJpeg.name));
  std::string remedy;
  for (std::size_t index = 0; index < remedies.size(); ++index) {
    // Nothing precedes the first remedy, " or " the last and a comma the others: three read "A, B
    // or C", two read "A or B".
    remedy += (index == 0 ? "" : index + 1 == remedies.size() ? " or " : ", ") + remedies[index];
  }
  // Frames of a fixed size are counted exactly; encoded ones at what they cannot be below.
  *error = "the video would be " + std::string(options.codec->fixedSize ? "about " : "at least ") +
           std::string(gibibytes) + " GiB (" + std::to_string(frames) + " frames" +
           (options.audio ? " and their sound" : "") + "), more than the 2 GiB an AVI file holds: " + remedy;
  return false;
}

std::string WriteFailure(const std::wstring& path, HRESULT result) {
  std::string reason = DescribeResult(result);
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) reason += ": an AVI file holds at most 2 GiB";
  return "cannot write '" + Utf8(path) + "': " + reason;
}

HRESULT RunOutcome(RenderOutputs* outputs, FrameTap* tap, HRESULT runResult, const std::string& runError,
                   std::string* error) {
  const OutputRequest& options = outputs->Request();
  if (!outputs->VanishedOutput().empty()) {
    *error = WriteFailure(outputs->VanishedOutput(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  }
  // Without a sink there is no stream to ask, so the failure the outputs recorded themselves is
  // used.
  const HRESULT aviFailure = outputs->AviSink() != nullptr ? outputs->AviSink()->Stream().FirstFailure()
                                                           : outputs->AviWriteFailure();
  if (FAILED(aviFailure)) {
    *error = WriteFailure(options.outPath, aviFailure);
    return aviFailure;
  }
  const HRESULT tapFailure = tap->FirstFailure();
  // Tested before the YUV case below, whose message names outPath as a file.
  if (FAILED(tapFailure) && WritesToStandardOutput(options)) {
    // A reader that stopped reading (head, a player closed) ends the run as a failure.
    const bool closed = tapFailure == HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE) ||
                        tapFailure == HRESULT_FROM_WIN32(ERROR_NO_DATA) ||
                        tapFailure == HRESULT_FROM_WIN32(ERROR_PIPE_NOT_CONNECTED);
    *error = "cannot write the video to standard output: " +
             (closed ? std::string("its reader closed the pipe") : DescribeResult(tapFailure));
    return tapFailure;
  }
  if (FAILED(tapFailure) && WritesYuv(options)) {
    *error = WriteFailure(options.outPath, tapFailure);
    return tapFailure;
  }
  // What is left came from encoding or from the PNGs. With a frames folder the message names the
  // folder, even when a video was asked for too.
  if (FAILED(tap->FirstFailure())) {
    *error = options.framesDirectory.empty()
                 ? "cannot encode the video '" + Utf8(options.outPath) +
                       "': " + DescribeResult(tap->FirstFailure())
                 : "cannot write the frames into '" + Utf8(options.framesDirectory) +
                       "': " + DescribeResult(tap->FirstFailure());
    return tap->FirstFailure();
  }
  // runError is passed on only when no more specific cause was found above; on success *error is
  // left as it was.
  if (FAILED(runResult)) *error = runError;
  return runResult;
}

}  // namespace molvane::render
