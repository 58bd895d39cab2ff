/*
 * Passes the duration and the frame interval to the filter and, when it refuses one, writes a
 * message with the option, the value and the accepted range into *error. The filter's result is
 * returned either way.
 */
#include "filter_settings.h"

#include <cstdio>

#include "options.h"
#include "text.h"

namespace molvane::render {

// Keeps six significant digits: 0.04 gives "0.04", 1234567 gives "1.23457e+06".
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value + 0.0);  // + 0.0: no "-0"
  return text;
}

HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error) {
  const HRESULT result = control->SetDuration(seconds);
  if (FAILED(result)) {
    *error = std::string("the filter refused ") + option + " " + Number(seconds) +
             ": a duration is a finite number of seconds, 0 or more (" + DescribeResult(result) + ")";
  }
  return result;
}

HRESULT ApplyInterval(ITransitionControl* control, double seconds, std::string* error) {
  const HRESULT result = control->SetFrameInterval(FilterIntervalSeconds(seconds));
  if (FAILED(result)) {
    *error = "the filter refused --interval " + Number(seconds) + ": an interval is 0.001 to 10 seconds (" +
             DescribeResult(result) + ")";
  }
  return result;
}

}  // namespace molvane::render
