// Runs one routine over the units [0, total) of a frame, its rows, in slices, on
// threads of the platform's thread pool and on the caller's own thread at once. A
// frame too small to gain from it runs on the caller's thread alone. Nothing is
// allocated and no thread is created per run: the pool, its threads and its one
// work object are made on the first sliced run and kept until the SlicePool goes,
// so a stream that never composes a large frame never starts a thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>

class SlicePool {
 public:
  // Composes units [begin, end); the pool calls it for disjoint ranges at once.
  using SliceRoutine = void (*)(void* context, std::size_t begin, std::size_t end);

  // Measured under Wine (bench/kernel_bench): below this a frame is faster on one
  // thread, waking the pool's threads (some 70-100 us here) costing more than the
  // slices save. A 1280 x 720 RGB24 dissolve (2.7 MB) is still faster whole, the
  // RGB32 one (3.7 MB) 1.2 times faster sliced, 1920 x 1080 RGB32 1.75 times.
  static constexpr std::size_t kDefaultMinimumSlicedBytes = 3u << 20;
  // Large enough that a slice's start-up is small beside its work, small enough
  // that the threads share the frame evenly.
  static constexpr std::size_t kDefaultSliceBytes = 256u << 10;
  // Threads beyond the caller's: past four in all, each wake-up costs more than
  // its share of the frame saves.
  static constexpr int kDefaultMaximumHelpers = 3;

  // Helpers: pool threads to use beside the caller's; by default the processors
  // less one, at most kDefaultMaximumHelpers. If the platform refuses the pool or
  // its work object, every run uses the caller's thread alone.
  explicit SlicePool(int helpers = -1);
  // Waits for any callback still running; call it with no Run in progress.
  ~SlicePool();
  SlicePool(const SlicePool&) = delete;
  SlicePool& operator=(const SlicePool&) = delete;

  // Runs routine over [0, total), units of unitBytes each (the rows of a frame):
  // from kDefaultMinimumSlicedBytes in all on, in slices of DefaultSliceUnits;
  // whole on this thread below it. Returns when every slice is done. One Run at a
  // time.
  void Run(SliceRoutine routine, void* context, std::size_t total, std::size_t unitBytes);
  // The same with the slicing chosen by the caller (benchmarks and tests):
  // slices of sliceUnits units (at least one), whatever the total.
  void RunInSlices(SliceRoutine routine, void* context, std::size_t total, std::size_t sliceUnits);

  // The units of unitBytes each in a slice of Run: as many as fit in
  // kDefaultSliceBytes, at least one.
  static std::size_t DefaultSliceUnits(std::size_t unitBytes) {
    return unitBytes < kDefaultSliceBytes ? kDefaultSliceBytes / unitBytes : 1;
  }

  // The threads a sliced run uses, the caller's included.
  int Threads() const { return failed_ ? 1 : helpers_ + 1; }

 private:
  // Makes the pool and its work object once; false (and from then on) if the
  // platform refuses them.
  bool Start();

  static void CALLBACK WorkCallback(PTP_CALLBACK_INSTANCE instance, PVOID self, PTP_WORK work);
  // Claims and runs slices until none is left.
  void RunSlices();

  int helpers_;
  // A pool of our own with exactly helpers_ threads, made at construction: the
  // process's shared pool starts a new thread whenever no idle one is waiting, so
  // a run there can create threads.
  PTP_POOL pool_;
  TP_CALLBACK_ENVIRON environment_;
  PTP_WORK work_;
  bool failed_;

  // The run in progress: written before the work is submitted, read by the helpers.
  SliceRoutine routine_ = nullptr;
  void* context_ = nullptr;
  std::size_t total_ = 0;
  std::size_t sliceUnits_ = 0;
  std::size_t sliceCount_ = 0;
  std::atomic<std::size_t> nextSlice_{0};
};
