// The slice pool on Wine's thread pool: frames composed in slices of rows equal
// frames composed on one thread, byte for byte, around the size from which slicing
// starts and with slices of odd lengths; no run starts a thread; a pool that has
// run or never ran goes away cleanly.
#include "slice_pool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <random>
#include <vector>

#include "compose.h"
#include "process_memory.h"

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
  molvane::FrameFormat format;
  std::uint8_t* out;
};

void ComposeSlice(void* context, std::size_t firstRow, std::size_t endRow) {
  const ComposeJob& job = *static_cast<const ComposeJob*>(context);
  job.routine(*job.table, job.images, job.progress, job.format, job.out, static_cast<std::int32_t>(firstRow),
              static_cast<std::int32_t>(endRow));
}

// Runs the job over all rows of its frame through the pool's own choice.
void RunWhole(SlicePool& pool, ComposeJob& job) {
  pool.Run(ComposeSlice, &job, static_cast<std::size_t>(job.format.height),
           static_cast<std::size_t>(job.format.stride));
}

Bytes RandomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Sizes just below, at and above the threshold, rows with padding included,
// through the pool's own choice; and small frames forced into many slices of odd
// lengths.
TEST(SlicePool, SlicedFramesEqualFramesComposedOnOneThread) {
  // Rows of 1024 RGB24 pixels are 3072 bytes: 1024 of them make the threshold.
  static_assert(SlicePool::kDefaultMinimumSlicedBytes == 1024 * 3072,
                "the threshold is 1024 rows of 3072 bytes");
  const molvane::FrameFormat formats[] = {
      molvane::MakeFrameFormat(1024, 1023, 24), molvane::MakeFrameFormat(1024, 1024, 24),
      molvane::MakeFrameFormat(1024, 1025, 24), molvane::MakeFrameFormat(1021, 1027, 24),  // padded
      molvane::MakeFrameFormat(1920, 1080, 32), molvane::MakeFrameFormat(1021, 3 * 1027 + 7, 24)};
  const std::size_t largest = formats[5].frameBytes;
  const Bytes from = RandomBytes(largest, 1), to = RandomBytes(largest, 2);
  const molvane::BlendTable table;
  SlicePool pool(kHelpers);

  const double progresses[] = {0.0, 0.3137, 0.5, 0.87, 1.0};
  for (molvane::BlendPrecision precision :
       {molvane::BlendPrecision::WholePercent, molvane::BlendPrecision::Smooth}) {
    for (const molvane::TransitionKindInfo& kind : molvane::kTransitionKinds) {
      const molvane::ComposeRoutine routine = molvane::ComposeRoutineFor(kind.value, precision);
      for (const molvane::FrameFormat& format : formats) {
        for (double progress : progresses) {
          Bytes whole(format.frameBytes, 0xA5), sliced(format.frameBytes, 0x5A);
          routine(table, {from.data(), to.data()}, progress, format, whole.data(), 0, format.height);
          ComposeJob job = {routine, &table, {from.data(), to.data()}, progress, format, sliced.data()};
          RunWhole(pool, job);
          ASSERT_EQ(sliced, whole) << kind.name << " of " << format.width << " x " << format.height << " at "
                                   << progress;
        }
      }
      // Slices of 7 rows of 100 bytes: hundreds of them, the last one short.
      const molvane::FrameFormat format = molvane::MakeFrameFormat(33, 3001, 24);
      Bytes whole(format.frameBytes, 0xA5), sliced(format.frameBytes, 0x5A);
      routine(table, {from.data(), to.data()}, 0.41, format, whole.data(), 0, format.height);
      ComposeJob job = {routine, &table, {from.data(), to.data()}, 0.41, format, sliced.data()};
      pool.RunInSlices(ComposeSlice, &job, static_cast<std::size_t>(format.height), 7);
      ASSERT_EQ(sliced, whole) << kind.name;
    }
  }
}

// The pool's threads start on the first sliced run and no run after it adds one;
// a frame below the threshold starts none.
TEST(SlicePool, StartsItsThreadsOnceAndNoThreadPerRun) {
  const molvane::FrameFormat format = molvane::MakeFrameFormat(1024, 1024, 24);
  ASSERT_EQ(format.frameBytes, SlicePool::kDefaultMinimumSlicedBytes);
  const std::size_t rows = static_cast<std::size_t>(format.height),
                    stride = static_cast<std::size_t>(format.stride);
  Bytes from = RandomBytes(format.frameBytes, 3), out(format.frameBytes);
  const molvane::BlendTable table;
  const int before = molvane::testing::ThreadCount();
  ASSERT_GT(before, 0);
  {
    SlicePool pool(kHelpers);
    ComposeJob job = {molvane::ComposeRoutineFor(molvane::Cut),
                      &table,
                      {from.data(), from.data()},
                      1.0,
                      format,
                      out.data()};
    pool.Run(ComposeSlice, &job, rows - 1, stride);
    EXPECT_EQ(molvane::testing::ThreadCount(), before) << "a small frame started threads";
    pool.Run(ComposeSlice, &job, rows, stride);
    const int started = molvane::testing::ThreadCount();
    EXPECT_GT(started, before);
    EXPECT_LE(started, before + kHelpers);
    for (int run = 0; run < 200; ++run) pool.Run(ComposeSlice, &job, rows, stride);
    EXPECT_EQ(molvane::testing::ThreadCount(), started);
    EXPECT_EQ(out, from);
  }
  // Gone with the pool (the platform ends them as they leave).
  for (int wait = 0; wait < 100 && molvane::testing::ThreadCount() > before; ++wait) Sleep(10);
  EXPECT_EQ(molvane::testing::ThreadCount(), before);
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
        out.data(), out.size(), 1);
    ASSERT_EQ(out, Bytes(out.size(), 1));
  }
  SlicePool single(0);
  EXPECT_EQ(single.Threads(), 1);
}

}  // namespace
