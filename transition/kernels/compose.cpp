// The blend table and the progress of a frame as a percent or a weight, which
// every kind reads. The kinds are in files of their own, listed in kind_table.cpp.
#include "compose.h"

namespace molvane {

// A running sum per row gives v * p / 100 without a multiplication per entry.
BlendTable::BlendTable() {
  for (int percent = 0; percent < kPercentRows; ++percent) {
    std::int32_t sum = 0;
    for (int value = 0; value < kByteValues; ++value) {
      entries_[percent][value] = sum / 100;
      sum += percent;
    }
  }
}

int Percent(double progress) {
  double clamped = progress;
  if (!(clamped >= 0.0)) {
    clamped = 0.0;
  } else if (clamped > 1.0) {
    clamped = 1.0;
  }
  // Stored as a double before the truncation: 32-bit x87 code would otherwise
  // truncate the wider product (29 instead of 28 for 0.29). The product itself is
  // exact in x87's 64-bit mantissa, so the store rounds only once.
  volatile double scaled = clamped * 100.0;
  return static_cast<int>(scaled);
}

int SmoothWeight(double progress) {
  double clamped = progress;
  if (!(clamped >= 0.0)) {
    clamped = 0.0;
  } else if (clamped > 1.0) {
    clamped = 1.0;
  }
  // Stored as a double before the truncation, as in Percent; the product by 1024
  // is exact at any precision, so x87 and SSE agree anyway.
  volatile double scaled = clamped * kSmoothWeightSteps;
  return static_cast<int>(scaled);
}

}  // namespace molvane
