/*
 * Splits a range of units into slices that the calling thread and a few pool threads claim from
 * one shared atomic counter until none is left. Run decides whether slicing pays; RunInSlices
 * fills in the run's fields and submits the work. Both fall back to one whole call on the caller's
 * thread. The run's fields belong to the object, so runs must not overlap.
 */
#include "slice_pool.h"

#include <algorithm>

namespace {

// With 8 processors this gives 3, with 2 it gives 1, and with one it gives 0, which turns slicing
// off.
int DefaultHelpers() {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  const int processors = static_cast<int>(system.dwNumberOfProcessors);
  return std::max(0, std::min(processors - 1, SlicePool::kDefaultMaximumHelpers));
}

}  // namespace

SlicePool::SlicePool(int helpers)
    : helpers_(helpers >= 0 ? helpers : DefaultHelpers()),
      pool_(nullptr),
      environment_(),
      work_(nullptr),
      failed_(helpers_ == 0) {}

bool SlicePool::Start() {
  if (work_) return true;
  if (failed_) return false;
  // Set before the attempt, so each early return below leaves the pool refused for good and
  // Threads() at 1.
  failed_ = true;
  pool_ = CreateThreadpool(nullptr);
  if (!pool_) return false;
  // Every thread is started now, none later.
  SetThreadpoolThreadMaximum(pool_, static_cast<DWORD>(helpers_));
  if (!SetThreadpoolThreadMinimum(pool_, static_cast<DWORD>(helpers_))) return false;
  InitializeThreadpoolEnvironment(&environment_);
  SetThreadpoolCallbackPool(&environment_, pool_);
  work_ = CreateThreadpoolWork(WorkCallback, this, &environment_);
  if (!work_) {
    DestroyThreadpoolEnvironment(&environment_);
    return false;
  }
  failed_ = false;
  return true;
}

SlicePool::~SlicePool() {
  if (work_) {
    WaitForThreadpoolWorkCallbacks(work_, TRUE);
    CloseThreadpoolWork(work_);
    DestroyThreadpoolEnvironment(&environment_);
  }
  // Also needed when Start made the pool but not the work object.
  if (pool_) CloseThreadpool(pool_);
}

void SlicePool::Run(SliceRoutine routine, void* context, std::size_t total, std::size_t unitBytes) {
  if (total * unitBytes < kDefaultMinimumSlicedBytes || Threads() == 1) {
    routine(context, 0, total);
    return;
  }
  RunInSlices(routine, context, total, DefaultSliceUnits(unitBytes));
}

void SlicePool::RunInSlices(SliceRoutine routine, void* context, std::size_t total, std::size_t sliceUnits) {
  sliceUnits = std::max<std::size_t>(1, sliceUnits);
  // Rounds up: 720 units in slices of 51 make 15, the last holding 6. A total of 0 makes none and
  // reaches the routine as one empty range.
  const std::size_t sliceCount = (total + sliceUnits - 1) / sliceUnits;
  if (sliceCount <= 1 || !Start()) {
    routine(context, 0, total);
    return;
  }
  routine_ = routine;
  context_ = context;
  total_ = total;
  sliceUnits_ = sliceUnits;
  sliceCount_ = sliceCount;
  nextSlice_.store(0, std::memory_order_relaxed);

  // Submitting publishes the fields above to the callbacks.
  const std::size_t submissions = std::min<std::size_t>(helpers_, sliceCount - 1);
  for (std::size_t i = 0; i < submissions; ++i) SubmitThreadpoolWork(work_);
  RunSlices();
  // Every slice is claimed now: a callback that has not started yet would find
  // none, so it is cancelled; one that runs finishes the slice it holds.
  WaitForThreadpoolWorkCallbacks(work_, TRUE);
}

void CALLBACK SlicePool::WorkCallback(PTP_CALLBACK_INSTANCE, PVOID self, PTP_WORK) {
  static_cast<SlicePool*>(self)->RunSlices();
}

void SlicePool::RunSlices() {
  for (;;) {
    // Relaxed order is enough here, as the counter only hands out distinct slice numbers.
    const std::size_t slice = nextSlice_.fetch_add(1, std::memory_order_relaxed);
    if (slice >= sliceCount_) return;
    const std::size_t begin = slice * sliceUnits_;
    routine_(context_, begin, std::min(begin + sliceUnits_, total_));
  }
}
