/*
 * Passes the tool's settings to the filter through its COM interfaces and turns a failed result
 * into one line naming the option and its value. The failing HRESULT is returned unchanged, so
 * callers can stop on it. The time between frames is split over two functions: ApplyFormat sets it
 * for a rate and ApplyInterval for an interval, so a caller can call both and only one acts.
 */
#include "filter_settings.h"

#include "pixel_formats.h"
#include "text.h"

namespace molvane::render {

// The tool's frame arithmetic is the public header's.
static_assert(kDefaultFrameFormat.width == MOLVANE_FRAME_WIDTH &&
                  kDefaultFrameFormat.height == MOLVANE_FRAME_HEIGHT,
              "the filter's default size");
static_assert(kDefaultFrameFormat.FrameBytes() == MOLVANE_FRAME_BYTES, "the filter's default frame");
// Width 7 makes the padding show: 7 pixels of 24 bits are 21 bytes, padded to 24. At 32 bits a row
// is 28 bytes and needs none, so three rows are 84.
static_assert(FrameFormat{7, 3, 24}.Stride() == MOLVANE_FRAME_STRIDE(7, 24) &&
                  FrameFormat{7, 3, 32}.FrameBytes() == MOLVANE_FRAME_SIZE(7, 3, 32),
              "rows padded to four bytes as the filter pads them");

FrameFormat FilterFormat(ITransitionFormat* format) {
  LONG width = 0, height = 0, stride = 0, frameBytes = 0;
  WORD bitCount = 0;
  // The stride and byte count are received only because the call returns them; FrameFormat
  // computes its own, which the assertions above tie to the header's formulas.
  format->GetFrameFormat(&width, &height, &bitCount, &stride, &frameBytes);
  return {static_cast<int>(width), static_cast<int>(height), bitCount};
}

std::string DescribeFrameFormat(const FrameFormat& format) {
  return std::to_string(format.width) + " x " + std::to_string(format.height) + " " +
         PixelFormatOf(format.bitCount).name;
}

// The option serves the message alone; the same call to the filter is made for each.
HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error) {
  const HRESULT result = control->SetDuration(seconds);
  if (FAILED(result)) {
    *error = std::string("the filter refused ") + option + " " + Number(seconds) +
             ": a duration is a finite number of seconds, 0 or more (" + DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyInterval(ITransitionControl* control, const FrameSpacing& spacing, std::string* error) {
  if (spacing.ByRate()) return S_OK;
  const double seconds = spacing.intervalSeconds;
  // The filter gets the converted value, while a refusal quotes the seconds as they were
  // requested.
  const HRESULT result = control->SetFrameInterval(FilterIntervalSeconds(seconds));
  if (FAILED(result)) {
    *error = "the filter refused --interval " + Number(seconds) + ": an interval is 0.001 to 10 seconds (" +
             DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyStyle(ITransitionStyle* style, const StyleRequest& request, std::string* error) {
  // A refused easing returns before the softness is sent, so the message names the first refusal.
  HRESULT result = style->SetEasing(request.easing);
  if (FAILED(result)) {
    *error =
        "the filter refused --easing " + EasingLabel(request.easing) + " (" + DescribeResult(result) + ")";
    return result;
  }
  // The request holds thousandths; the message divides by 1000, so 250 is reported as 0.25.
  result = style->SetEdgeSoftness(request.softness);
  if (FAILED(result)) {
    *error = "the filter refused --softness " + Number(request.softness / 1000.0) +
             ": a softness is 0 to 1 (" + DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyImages(ITransitionControl* control, const Frame& from, const Frame& to, std::string* error) {
  // No size goes with the two pointers, so both frames must already have the format in force in
  // the filter; ApplyFormat therefore has to come before the pictures are made.
  const HRESULT result = control->SetImages(from.data(), to.data());
  if (FAILED(result)) *error = "the filter cannot take the pictures: " + DescribeResult(result);
  return result;
}

HRESULT ApplyFormat(ITransitionFormat* format, const FilterRequest& request, std::string* error) {
  const FrameFormat& frames = request.format;
  // Nothing else is set if the format is refused.
  HRESULT result = format->SetFrameFormat(frames.width, frames.height, static_cast<WORD>(frames.bitCount));
  if (FAILED(result)) {
    *error = "the filter refused --size " + std::to_string(frames.width) + "x" +
             std::to_string(frames.height) + " --format " + PixelFormatOf(frames.bitCount).option +
             ": a frame is 1 to 8192 pixels a side (" + DescribeResult(result) + ")";
    return result;
  }
  format->SetSmoothBlend(request.smoothBlend ? TRUE : FALSE);
  // An interval is left to ApplyInterval, which goes through the filter's other interface.
  if (!request.spacing.ByRate()) return S_OK;
  result = format->SetFrameIntervalTime(FrameIntervalForRate(request.spacing.framesPerSecond));
  if (FAILED(result)) {
    *error = "the filter refused --fps " + Number(request.spacing.framesPerSecond) +
             ": a rate is 0.1 to 1000 frames a second (" + DescribeResult(result) + ")";
  }
  return result;
}

}  // namespace molvane::render
