// The slice pool on Wine's thread pool: frames composed in slices equal frames
// composed on one thread, byte for byte, around the size from which slicing
// starts and with slices of odd lengths; no run starts a thread; a pool that has
// run or never ran goes away cleanly.
#include "slice_pool.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <windows.h>

#include <cstdint>
#include <random>
#include <vector>

#include "compose.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Helpers named, not taken from the processor count, so a one-processor machine
// slices too.
constexpr int kHelpers = 3;

struct ComposeJob {
  molvane::ComposeRoutine routine;
  const molvane::BlendTable* table;
  molvane::FrameImages images;
  double progress;
  std::uint8_t* out;
};

void ComposeSlice(void* context, std::size_t begin, std::size_t end) {
  const ComposeJob& job = *static_cast<const ComposeJob*>(context);
  job.routine(*job.table, job.images, job.progress, job.out, begin, end);
}

Bytes RandomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

int ThreadsOfThisProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// Sizes just below, at and above the threshold, odd ones included, through the
// pool's own choice; and small frames forced into many slices of odd lengths.
TEST(SlicePool, SlicedFramesEqualFramesComposedOnOneThread) {
  constexpr std::size_t kThreshold = SlicePool::kDefaultMinimumSlicedBytes;
  const std::size_t sizes[] = {kThreshold - 1, kThreshold, kThreshold + 1, kThreshold + 4093,
                               3 * kThreshold + 7};
  const Bytes from = RandomBytes(sizes[4], 1), to = RandomBytes(sizes[4], 2);
  const molvane::BlendTable table;
  SlicePool pool(kHelpers);

  const double progresses[] = {0.0, 0.3137, 0.5, 0.87, 1.0};
  for (molvane::BlendPrecision precision :
       {molvane::BlendPrecision::WholePercent, molvane::BlendPrecision::Smooth}) {
    for (std::int32_t kind = 0; kind < molvane::kTransitionKindCount; ++kind) {
      const molvane::ComposeRoutine routine = molvane::ComposeRoutineFor(kind, precision);
      for (std::size_t size : sizes) {
        for (double progress : progresses) {
          Bytes whole(size, 0xA5), sliced(size, 0x5A);
          routine(table, {from.data(), to.data()}, progress, whole.data(), 0, size);
          ComposeJob job = {routine, &table, {from.data(), to.data()}, progress, sliced.data()};
          pool.Run(ComposeSlice, &job, size);
          ASSERT_EQ(sliced, whole) << molvane::TransitionKindName(kind) << " of " << size << " bytes at "
                                   << progress;
        }
      }
      // Slices of 4096 + 64 bytes: hundreds of them, the last one short.
      Bytes whole(100003, 0xA5), sliced(100003, 0x5A);
      routine(table, {from.data(), to.data()}, 0.41, whole.data(), 0, whole.size());
      ComposeJob job = {routine, &table, {from.data(), to.data()}, 0.41, sliced.data()};
      pool.RunInSlices(ComposeSlice, &job, sliced.size(), 4097);
      ASSERT_EQ(sliced, whole) << molvane::TransitionKindName(kind);
    }
  }
}

// The pool's threads start on the first sliced run and no run after it adds one;
// a frame below the threshold starts none.
TEST(SlicePool, StartsItsThreadsOnceAndNoThreadPerRun) {
  const std::size_t size = SlicePool::kDefaultMinimumSlicedBytes;
  Bytes from = RandomBytes(size, 3), out(size);
  const molvane::BlendTable table;
  const int before = ThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  {
    SlicePool pool(kHelpers);
    ComposeJob job = {
        molvane::ComposeRoutineFor(molvane::Cut), &table, {from.data(), from.data()}, 1.0, out.data()};
    pool.Run(ComposeSlice, &job, size - 1);
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "a small frame started threads";
    pool.Run(ComposeSlice, &job, size);
    const int started = ThreadsOfThisProcess();
    EXPECT_GT(started, before);
    EXPECT_LE(started, before + kHelpers);
    for (int run = 0; run < 200; ++run) pool.Run(ComposeSlice, &job, size);
    EXPECT_EQ(ThreadsOfThisProcess(), started);
    EXPECT_EQ(out, from);
  }
  // Gone with the pool (the platform ends them as they leave).
  for (int wait = 0; wait < 100 && ThreadsOfThisProcess() > before; ++wait) Sleep(10);
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST(SlicePool, GoesCleanlyWhetherItRanOrNot) {
  for (int round = 0; round < 20; ++round) {
    SlicePool idle(kHelpers);
    SlicePool ran(kHelpers);
    Bytes out(SlicePool::kDefaultMinimumSlicedBytes);
    ran.Run(
        [](void* context, std::size_t begin, std::size_t end) {
          std::fill(static_cast<std::uint8_t*>(context) + begin, static_cast<std::uint8_t*>(context) + end,
                    1);
        },
        out.data(), out.size());
    ASSERT_EQ(out, Bytes(out.size(), 1));
  }
  SlicePool single(0);
  EXPECT_EQ(single.Threads(), 1);
}

}  // namespace
