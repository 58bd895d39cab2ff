/*
 * Turns hold and transition times into a show's segments, counted in whole frames. Both PlanShow
 * forms reduce their input to UnitPart records for PlanUnits, which checks the total and lays the
 * segments end to end. ShowParts settles each picture's timing in seconds, and FitHolds can
 * rewrite those holds before the second PlanShow converts them. FitHolds floors each time to
 * intervals on its own, as PlanUnits does, so their counts agree.
 */
#include "show_plan.h"

#include <climits>
#include <cmath>
#include <utility>

namespace molvane::render {
namespace {

// The segments of parts whose times are already in units; hold and duration beside their seconds.
struct UnitPart {
  long long hold, duration;
  long kind;
  double holdSeconds, durationSeconds;
};

// Two passes: the first checks and counts, so a refusal leaves the plan empty; the second adds the
// segments.
bool PlanUnits(const std::vector<UnitPart>& parts, long long interval, ShowPlan* plan) {
  *plan = ShowPlan();
  if (parts.empty() || interval <= 0) return false;
  long long total = 0;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const UnitPart& part = parts[index];
    if (part.hold < 0 || part.duration < 0) return false;
    // The last part's duration leads nowhere and isn't counted, though a negative one is still
    // refused. Three holds of 50 frames with transitions of 25 make 50 + 25 + 50 + 25 + 50 = 200.
    total += part.hold / interval + (index + 1 < parts.size() ? part.duration / interval : 0);
    if (total > INT_MAX) return false;
  }
  plan->interval = interval;
  long long next = 0;
  auto add = [&](int from, int to, long kind, long long runDuration, double seconds) {
    const long long frames = runDuration / interval;
    // No placeholder is left, so a segment's index can't be worked out from its picture.
    if (frames == 0) return;
    ShowSegment segment = {from, to, kind, runDuration, static_cast<int>(frames), static_cast<int>(next)};
    segment.seconds = seconds;
    plan->segments.push_back(segment);
    next += frames;
  };
  const int pictures = static_cast<int>(parts.size());
  for (int picture = 0; picture < pictures; ++picture) {
    const UnitPart& part = parts[static_cast<std::size_t>(picture)];
    add(picture, picture, kHoldKind, part.hold, part.holdSeconds);
    if (picture + 1 < pictures) add(picture, picture + 1, part.kind, part.duration, part.durationSeconds);
  }
  plan->totalFrames = static_cast<int>(next);
  return true;
}

}  // namespace

bool PlanShow(int pictures, long long hold, long long duration, long long interval,
              const std::vector<long>& kinds, ShowPlan* plan) {
  *plan = ShowPlan();
  if (pictures < 1 || kinds.empty()) return false;
  // Checked before a part a picture is made: a count past every show's is refused as it is.
  if (interval > 0 && hold >= 0 && duration >= 0 &&
      pictures * (hold / interval) + (pictures - 1LL) * (duration / interval) > INT_MAX)
    return false;
  // An interval of zero or less, or a negative time, skips the check above and is refused by
  // PlanUnits.
  std::vector<UnitPart> parts;
  for (int picture = 0; picture < pictures; ++picture) {
    parts.push_back({hold, duration, kinds[static_cast<std::size_t>(picture) % kinds.size()],
                     double(hold) / kUnitsPerSecond, double(duration) / kUnitsPerSecond});
  }
  return PlanUnits(parts, interval, plan);
}

std::vector<PicturePart> ShowParts(int pictures, const std::vector<PictureTiming>& timings,
                                   double holdSeconds, double durationSeconds,
                                   const std::vector<long>& kinds) {
  std::vector<PicturePart> parts;
  for (int picture = 0; picture < pictures; ++picture) {
    const std::size_t index = static_cast<std::size_t>(picture);
    const PictureTiming own = index < timings.size() ? timings[index] : PictureTiming();
    // Turns go by picture number: a picture with its own kind still uses up its turn.
    const long kind = kinds.empty() ? kHoldKind : kinds[index % kinds.size()];
    parts.push_back({own.holdSeconds.value_or(holdSeconds), own.kind.value_or(kind),
                     own.durationSeconds.value_or(durationSeconds)});
  }
  return parts;
}

bool FitHolds(std::vector<PicturePart>* parts, long long interval, long long frames) {
  if (parts->empty() || interval <= 0) return false;
  const long long holds = static_cast<long long>(parts->size());
  std::vector<long long> held;
  long long fixed = 0, total = 0;
  for (std::size_t index = 0; index < parts->size(); ++index) {
    const PicturePart& part = (*parts)[index];
    held.push_back(SecondsToUnits(part.holdSeconds) / interval);
    total += held.back();
    if (index + 1 < parts->size()) fixed += SecondsToUnits(part.durationSeconds) / interval;
  }
  const long long difference = frames - fixed - total;
  // Three holds of 50 and 50 transition frames, asked to make 205, are 5 short: each is 1, rest is
  // 2, and the holds become 52, 52 and 51. For 195 they become 48, 48 and 49.
  const long long each = difference / holds, rest = difference % holds;  // rest has difference's sign
  std::vector<PicturePart> fitted = *parts;
  for (long long index = 0; index < holds; ++index) {
    const long long own = held[static_cast<std::size_t>(index)] + each +
                          (index < (rest < 0 ? -rest : rest) ? (rest < 0 ? -1 : 1) : 0);
    if (own < 1) return false;
    // At an interval of 400000, 52 frames become 21000000 units or 2.1 s, midway between 52 and 53
    // intervals, so a small rounding error either way still floors to 52.
    fitted[static_cast<std::size_t>(index)].holdSeconds =
        (double(own) * double(interval) + double(interval) / 2) / kUnitsPerSecond;
  }
  *parts = std::move(fitted);
  return true;
}

bool PlanShow(const std::vector<PicturePart>& parts, long long interval, ShowPlan* plan) {
  std::vector<UnitPart> units;
  for (const PicturePart& part : parts) {
    // Tested before the conversion, since a NaN has no integer value for PlanUnits to refuse.
    if (std::isnan(part.holdSeconds) || std::isnan(part.durationSeconds)) {
      *plan = ShowPlan();
      return false;
    }
    units.push_back({SecondsToUnits(part.holdSeconds), SecondsToUnits(part.durationSeconds), part.kind,
                     part.holdSeconds, part.durationSeconds});
  }
  return PlanUnits(units, interval, plan);
}

}  // namespace molvane::render
