#include "show_plan.h"

#include <climits>

namespace molvane::render {

bool PlanShow(int pictures, long long hold, long long duration, long long interval,
              const std::vector<long>& kinds, ShowPlan* plan) {
  *plan = ShowPlan();
  if (pictures < 1 || kinds.empty() || interval <= 0 || hold < 0 || duration < 0) return false;
  plan->interval = interval;
  const long long holdFrames = hold / interval, transitionFrames = duration / interval;
  const long long total = pictures * holdFrames + (pictures - 1LL) * transitionFrames;
  if (holdFrames > INT_MAX || transitionFrames > INT_MAX || total > INT_MAX) return false;
  long long next = 0;
  auto add = [&](int from, int to, long kind, long long runDuration, long long frames) {
    if (frames == 0) return;
    plan->segments.push_back({from, to, kind, runDuration, static_cast<int>(frames), static_cast<int>(next)});
    next += frames;
  };
  for (int picture = 0; picture < pictures; ++picture) {
    add(picture, picture, kHoldKind, hold, holdFrames);
    if (picture + 1 < pictures) {
      add(picture, picture + 1, kinds[picture % kinds.size()], duration, transitionFrames);
    }
  }
  plan->totalFrames = static_cast<int>(next);
  return true;
}

}  // namespace molvane::render
