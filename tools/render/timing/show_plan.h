// A slideshow's plan: the runs of the filter that make it, and where their frames land.
// Each picture is held, then a transition leads into the next one:
//   hold 1, transition 1 -> 2, hold 2, ..., transition N-1 -> N, hold N.
// A hold is a cut from the picture into itself, which leaves every frame exactly that
// picture. A run of duration D at interval I delivers floor(D / I) + 1 frames, frame n
// at progress n * I / D; the show takes its first floor(D / I), so the last one taken
// shows the next picture in full when D is a multiple of I, and the one past the end is
// left out. Hence, for N pictures, a hold H and a transition D:
//   frames = N * floor(H / I) + (N - 1) * floor(D / I), frame k spanning k * I to (k + 1) * I.
// Plain arithmetic on 100 ns units: no Windows header.
#pragma once

#include <optional>
#include <vector>

#include "frame_timing.h"

namespace molvane::render {

// The kind every hold is rendered with (the filter's Cut).
constexpr long kHoldKind = 2;

struct ShowSegment {
  int fromPicture;
  int toPicture;       // the same picture for a hold
  long kind;           // kHoldKind for a hold
  long long duration;  // the run's duration as the filter takes it, in 100 ns units
  int frames;          // taken from the run: floor(duration / interval), never zero
  int firstFrame;      // index of the segment's first frame in the show
  double seconds = 0;  // the duration as given, in seconds, for the filter's SetDuration
  bool IsHold() const { return fromPicture == toPicture; }
};

struct ShowPlan {
  long long interval = 0;  // 100 ns units
  std::vector<ShowSegment> segments;
  int totalFrames = 0;
};

// Plans a show of `pictures` pictures with the transitions' kinds taken from `kinds` in
// turn. A hold or transition shorter than one interval gives no frames and no segment.
// False when an argument is out of range (no pictures or kinds, an interval that is not
// positive, a negative time) or the show would exceed the largest frame count.
bool PlanShow(int pictures, long long hold, long long duration, long long interval,
              const std::vector<long>& kinds, ShowPlan* plan);

// What a list file's line says of its picture's timing; what it leaves out the command
// line gives.
struct PictureTiming {
  std::optional<double> holdSeconds;      // hold=SECONDS
  std::optional<long> kind;               // kind=NAME: the transition into the next picture
  std::optional<double> durationSeconds;  // duration=SECONDS: that transition's length
  bool IsEmpty() const { return !holdSeconds && !kind && !durationSeconds; }
};

// One picture's part of a show, every value settled: its hold, then the transition from
// it into the next picture (none after the last).
struct PicturePart {
  double holdSeconds;
  long kind;
  double durationSeconds;
};

// The parts of a show of `pictures` pictures: each picture's own timing where `timings`
// (empty, or one entry a picture) gives it, else the hold and the duration given for all
// and the kinds in turn (transition n takes kinds[n % size]).
std::vector<PicturePart> ShowParts(int pictures, const std::vector<PictureTiming>& timings,
                                   double holdSeconds, double durationSeconds,
                                   const std::vector<long>& kinds);

// --fit-audio: every hold lengthened or shortened by the same number of frames, the first
// holds one frame more where the difference does not divide evenly, so that a plan of the
// parts at `interval` has `frames` frames. Each new hold is its frames plus half an interval,
// so that the truncations on its way to the filter land on them. False, the parts as they
// were, when a hold would fall below one frame.
bool FitHolds(std::vector<PicturePart>* parts, long long interval, long long frames);

// Plans a show of the parts, each time truncated to 100 ns units as the filter takes it.
// False as the PlanShow above (no parts, a time that is negative or not a number).
bool PlanShow(const std::vector<PicturePart>& parts, long long interval, ShowPlan* plan);

}  // namespace molvane::render
