#include "filter_settings.h"

#include <cstdio>

#include "options.h"
#include "text.h"

namespace molvane::render {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value + 0.0);  // + 0.0: no "-0"
  return text;
}

FrameShape FilterShape(ITransitionFormat* format) {
  LONG width = 0, height = 0, stride = 0, frameBytes = 0;
  WORD bitCount = 0;
  format->GetFrameFormat(&width, &height, &bitCount, &stride, &frameBytes);
  return {static_cast<int>(width), static_cast<int>(height), bitCount};
}

std::string DescribeShape(const FrameShape& shape) {
  return std::to_string(shape.width) + " x " + std::to_string(shape.height) +
         (shape.bitCount == 32 ? " RGB32" : " RGB24");
}

HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error) {
  const HRESULT result = control->SetDuration(seconds);
  if (FAILED(result)) {
    *error = std::string("the filter refused ") + option + " " + Number(seconds) +
             ": a duration is a finite number of seconds, 0 or more (" + DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyInterval(ITransitionControl* control, const RenderOptions& options, std::string* error) {
  if (options.framesPerSecond != 0) return S_OK;
  const double seconds = options.intervalSeconds;
  const HRESULT result = control->SetFrameInterval(FilterIntervalSeconds(seconds));
  if (FAILED(result)) {
    *error = "the filter refused --interval " + Number(seconds) + ": an interval is 0.001 to 10 seconds (" +
             DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyFormat(ITransitionFormat* format, const RenderOptions& options, std::string* error) {
  HRESULT result = format->SetFrameFormat(options.width, options.height, options.bitCount);
  if (FAILED(result)) {
    *error = "the filter refused --size " + std::to_string(options.width) + "x" +
             std::to_string(options.height) +
             (options.bitCount == 32 ? " --format rgb32" : " --format rgb24") +
             ": a frame is 1 to 8192 pixels a side (" + DescribeResult(result) + ")";
    return result;
  }
  format->SetSmoothBlend(options.percentSteps ? FALSE : TRUE);
  if (options.framesPerSecond == 0) return S_OK;
  result = format->SetFrameIntervalTime(FrameIntervalForRate(options.framesPerSecond));
  if (FAILED(result)) {
    *error = "the filter refused --fps " + Number(options.framesPerSecond) +
             ": a rate is 0.1 to 1000 frames a second (" + DescribeResult(result) + ")";
  }
  return result;
}

}  // namespace molvane::render
