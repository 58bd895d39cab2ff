// The arithmetic of a seek, with no Windows header: resolving relative positions,
// and converting media times to frame numbers and back.
//
// Frames: frame n is the frame whose media time starts at n × the frame interval.
// A stop time is the media start of the last frame delivered, so a stop counted in
// frames is the number of the first frame not delivered: with the stop at the
// duration, the stop in frames is the number of frames a whole run delivers.
#pragma once

#include <cstdint>

#include "reference_time.h"

namespace molvane {

// How a seek gives a position; the values of the platform's positioning bits.
enum class Positioning : unsigned { None = 0, Absolute = 1, Relative = 2, Incremental = 3 };

struct SeekRequest {
  Positioning startPositioning;
  ReferenceTime start;
  Positioning stopPositioning;
  ReferenceTime stop;
};

// The new start and stop of a seek, in the unit of its values. Relative adds to the
// current value; Incremental, for the stop only, adds to the new start. False when a
// sum leaves the 64-bit range or the start is given as Incremental.
inline bool ResolveSeek(const SeekRequest& request, ReferenceTime currentStart, ReferenceTime currentStop,
                        ReferenceTime* newStart, ReferenceTime* newStop) {
  ReferenceTime start = currentStart;
  switch (request.startPositioning) {
    case Positioning::None:
      break;
    case Positioning::Absolute:
      start = request.start;
      break;
    case Positioning::Relative:
      if (__builtin_add_overflow(currentStart, request.start, &start)) return false;
      break;
    case Positioning::Incremental:
      return false;
  }
  ReferenceTime stop = currentStop;
  switch (request.stopPositioning) {
    case Positioning::None:
      break;
    case Positioning::Absolute:
      stop = request.stop;
      break;
    case Positioning::Relative:
      if (__builtin_add_overflow(currentStop, request.stop, &stop)) return false;
      break;
    case Positioning::Incremental:
      if (__builtin_add_overflow(start, request.stop, &stop)) return false;
      break;
  }
  *newStart = start;
  *newStop = stop;
  return true;
}

// a / b rounded toward minus infinity (b > 0).
inline std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t quotient = a / b;
  return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

// The frame whose media time holds `time` (interval > 0).
inline std::int64_t MediaTimeToFrame(ReferenceTime time, ReferenceTime interval) {
  return FloorDivide(time, interval);
}

// The media start of frame n; false when it leaves the 64-bit range.
inline bool FrameToMediaTime(std::int64_t frame, ReferenceTime interval, ReferenceTime* time) {
  return !__builtin_mul_overflow(frame, interval, time);
}

// A stop time as the number of the first frame not delivered.
inline std::int64_t StopTimeToFrame(ReferenceTime stop, ReferenceTime interval) {
  return SaturatingAdd(MediaTimeToFrame(stop, interval), 1);
}

// A stop counted in frames as the stop time that delivers the frames below it.
inline bool StopFrameToTime(std::int64_t frame, ReferenceTime interval, ReferenceTime* stop) {
  std::int64_t last;
  if (__builtin_sub_overflow(frame, 1, &last)) return false;
  return FrameToMediaTime(last, interval, stop);
}

}  // namespace molvane
