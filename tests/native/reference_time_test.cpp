/*
 * Checks the conversions between seconds and whole units of a ten-millionth of a second, and an
 * addition that stops at the ends of the 64-bit range instead of wrapping.
 */
#include "reference_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace molvane {
namespace {

// The fraction is dropped, not rounded: -0.00000015 s is -1.5 units and gives -1, where a floor
// would give -2.
TEST(SecondsToReferenceTime, TruncatesTowardZero) {
  struct Case {
    double seconds;
    ReferenceTime expected;
  };
  const Case cases[] = {
      {2.5, 25000000}, {1.23456789, 12345678}, {0.00000005, 0}, {-0.00000015, -1},
      {0.0, 0},        {-0.5, -5000000},       {0.04, 400000},  {1.0, kUnitsPerSecond},
  };
  for (const Case& c : cases) EXPECT_EQ(SecondsToReferenceTime(c.seconds), c.expected) << c.seconds;
}

TEST(SecondsToReferenceTime, ValuesOutsideTheRangeGiveTheMostNegativeTime) {
  // At ten million units a second, 1e12 s is 1e19 units, past the limit of about 9.22e18, while
  // 9.2e11 s still fits.
  const double outside[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e12, -1e12};
  for (double seconds : outside) {
    EXPECT_FALSE(SecondsFitReferenceTime(seconds)) << seconds;
    EXPECT_EQ(SecondsToReferenceTime(seconds), kReferenceTimeMin) << seconds;
  }
  EXPECT_TRUE(SecondsFitReferenceTime(9.2e11));
  EXPECT_TRUE(SecondsFitReferenceTime(-922337203685.4775808));  // exactly -2^63 units
}

TEST(ReferenceTimeToSeconds, MultipliesByOneTenMillionth) {
  EXPECT_EQ(ReferenceTimeToSeconds(100000), 100000 * 1e-7);
  EXPECT_EQ(ReferenceTimeToSeconds(100000), 0.01);
  EXPECT_EQ(ReferenceTimeToSeconds(25000000), 2.5);
}

TEST(SaturatingAdd, HoldsAtTheEndsOfTheRange) {
  EXPECT_EQ(SaturatingAdd(1, 2), 3);
  // A plain signed sum would overflow here, which is undefined behaviour in C++.
  EXPECT_EQ(SaturatingAdd(kReferenceTimeMax - 1, 400000), kReferenceTimeMax);
  EXPECT_EQ(SaturatingAdd(kReferenceTimeMin + 1, -400000), kReferenceTimeMin);
  EXPECT_EQ(SaturatingAdd(kReferenceTimeMax, -1), kReferenceTimeMax - 1);
}

}  // namespace
}  // namespace molvane
