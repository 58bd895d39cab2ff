// The edge's band rule: worked weights, the ends of the transition, the distances
// from which the weight is whole or nothing, and the stepped weights a fast path
// reads against the rule itself.
#include "soft_edge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace molvane {
namespace {

TEST(EdgeWeight, GivesTheWorkedWeights) {
  struct Case {
    EdgeFront front;
    std::int64_t distance;
    std::int32_t expected;
  };
  const Case cases[] = {
      // Hard: B strictly behind the front p = t L.
      {{10, 0, 50, 100}, 4, 1024},   // p 5
      {{10, 0, 50, 100}, 5, 0},      // on the front: still A
      {{10, 0, 0, 100}, 0, 0},       // t 0
      {{10, 0, 100, 100}, 9, 1024},  // t 1
      // Soft, L 10, w 4: p = t * 14.
      {{10, 4, 50, 100}, 7, 0},       // p 7: the band's leading end
      {{10, 4, 50, 100}, 6, 256},     // a quarter in
      {{10, 4, 50, 100}, 5, 512},     // halfway
      {{10, 4, 50, 100}, 3, 1024},    // past the band
      {{10, 4, 0, 100}, 0, 0},        // t 0: the band ends at the start
      {{10, 4, 100, 100}, 10, 1024},  // t 1: it has left the far end
      {{10, 3, 1, 1024}, 0, 4},       // 13 / 3072 of the way: 4.33 steps, rounded
      {{3, 3, 512, 1024}, 1, 683},    // (3 - 1) / 3 = 682.67
      {{2, 2048, 50, 100}, 0, 513},   // 1025 / 2048 of the band: 512.5, ties up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdgeWeight(c.front, c.distance), c.expected)
        << "L " << c.front.travel << " w " << c.front.width << " t " << c.front.done << "/" << c.front.steps
        << " x " << c.distance;
  }
}

// Random fronts, including ones the size of a large box's: the thresholds bound
// the whole and empty weights exactly, and the stepped weights equal the rule in
// both directions.
TEST(EdgeWeightSteps, EqualTheRuleAndTheThresholdsBoundIt) {
  std::mt19937_64 random(23);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::int64_t scale = trial % 2 ? 1 : 1000000;
    const std::int64_t travel = std::uniform_int_distribution<std::int64_t>(1, 5000)(random) * scale;
    const std::int64_t width = std::uniform_int_distribution<std::int64_t>(0, 8000)(random) * scale;
    const std::int64_t steps = trial % 3 ? 1024 : 100;
    const std::int64_t done = std::uniform_int_distribution<std::int64_t>(0, steps)(random);
    const EdgeFront front = {travel, width, done, steps};
    const std::int64_t full = LastFullDistance(front), empty = FirstEmptyDistance(front);
    for (std::int64_t distance : {full, full + 1, empty - 1, empty}) {
      const std::int32_t weight = EdgeWeight(front, distance);
      if (distance <= full) {
        EXPECT_EQ(weight, kFullEdgeWeight) << trial;
      } else {
        EXPECT_LT(EdgeAhead(front, distance), width > 0 ? EdgeSpan(front) : 1) << trial;
      }
      if (distance >= empty) {
        EXPECT_EQ(weight, 0) << trial;
      } else {
        EXPECT_GT(EdgeAhead(front, distance), 0) << trial;
      }
    }
    if (width == 0) continue;
    const std::int64_t delta =
        std::uniform_int_distribution<std::int64_t>(-3, 3)(random) * scale + (trial % 5 == 0 ? 1 : 0);
    const std::int64_t first =
        std::uniform_int_distribution<std::int64_t>(-200, travel / scale + 200)(random) * scale;
    EdgeWeightSteps stepped(front, first, delta);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(stepped.Next(), EdgeWeight(front, first + i * delta))
          << "trial " << trial << " point " << i << " from " << first << " by " << delta;
    }
  }
}

}  // namespace
}  // namespace molvane
