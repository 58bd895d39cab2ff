// Per-frame cost of the composition kernels at the frame sizes the filter offers,
// beside the cost of moving the same bytes (memcpy, a copy loop, a two-in one-out
// `a | b` loop), on one thread and (Windows) in slices through the filter's slice
// pool. The ratios the kernels are held to are goals, measured, not asserted.
//
// Figures that hold: every work of a frame size is timed in interleaved rounds
// (after a warm-up round), so the two sides of each ratio run back to back in the
// same conditions, and the median of the rounds counts. No figure depends on the
// work timed before it: each timing follows an untimed frame, and the first work
// on each runner an untimed round. A run filtered to one size
// measures that size exactly as the full run does.
//
// usage: kernel_bench [--filter=TEXT] [--rounds=N]
//   --filter  only the sizes whose name contains TEXT (e.g. 1920x1080, RGB32)
//   --rounds  timed rounds per size (default 15)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compose.h"
#include "compose_vector.h"
#include "memory_loops.h"
#if defined(_WIN32)
#include "slice_pool.h"
#endif

namespace molvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDissolveProgress = 0.375;  // percent 37, weight 384
constexpr double kFadeProgress = 0.305;      // percent 30: row 40 of the first image
constexpr std::size_t kAlignment = 64;
constexpr int kDefaultRounds = 15;
// Each work runs at least this long per round, so short frames are timed over
// many iterations and the clock's resolution does not count.
constexpr double kMinimumRoundSeconds = 0.004;
constexpr int kMinimumIterations = 3;

struct FrameSize {
  const char* name;
  std::int32_t width, height, bitCount;
  FrameFormat Format() const { return MakeFrameFormat(width, height, bitCount); }
};

const FrameSize kSizes[] = {
    {"320x240 RGB24", 320, 240, 24},     {"320x240 RGB32", 320, 240, 32},
    {"1280x720 RGB24", 1280, 720, 24},   {"1280x720 RGB32", 1280, 720, 32},
    {"1920x1080 RGB24", 1920, 1080, 24}, {"1920x1080 RGB32", 1920, 1080, 32},
};

// Three frames, each starting on a cache line, with random bytes in the inputs.
class Frames {
 public:
  explicit Frames(const FrameFormat& format)
      : format(format), bytes(format.frameBytes), storage_(3 * bytes + 3 * kAlignment) {
    std::uint8_t* base = storage_.data();
    base += (kAlignment - reinterpret_cast<std::uintptr_t>(base) % kAlignment) % kAlignment;
    const std::size_t step = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    from = base;
    to = base + step;
    out = base + 2 * step;
    std::mt19937 random(1);
    for (std::size_t i = 0; i < bytes; ++i) from[i] = static_cast<std::uint8_t>(random());
    for (std::size_t i = 0; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(random());
    std::memset(out, 0, bytes);
  }

  const FrameFormat format;
  const std::size_t bytes;
  std::uint8_t* from;
  std::uint8_t* to;
  std::uint8_t* out;

 private:
  std::vector<std::uint8_t> storage_;
};

// One work of a frame: composes or moves rows [firstRow, endRow) of the frames.
using RangeWork = std::function<void(const Frames& frames, std::int32_t firstRow, std::int32_t endRow)>;

// A work that moves bytes: gets the bytes [begin, end) the rows cover.
using ByteWork = std::function<void(const Frames& frames, std::size_t begin, std::size_t end)>;
RangeWork OverBytes(ByteWork work) {
  return [work](const Frames& f, std::int32_t firstRow, std::int32_t endRow) {
    const std::size_t stride = static_cast<std::size_t>(f.format.stride);
    work(f, static_cast<std::size_t>(firstRow) * stride, static_cast<std::size_t>(endRow) * stride);
  };
}

// Runs a range work over a whole frame, on this thread or in slices.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual const char* Suffix() const = 0;
  virtual void Run(const RangeWork& work, const Frames& frames) = 0;
};

class SingleThread : public Runner {
 public:
  const char* Suffix() const override { return ""; }
  void Run(const RangeWork& work, const Frames& frames) override { work(frames, 0, frames.format.height); }
};

#if defined(_WIN32)
// The slice pool the stream uses, in the stream's slices of rows whatever the
// frame size, so that the single-threaded and sliced figures side by side show
// where slicing pays.
class Sliced : public Runner {
 public:
  const char* Suffix() const override { return " sliced"; }
  void Run(const RangeWork& work, const Frames& frames) override {
    struct Job {
      const RangeWork* work;
      const Frames* frames;
    } job = {&work, &frames};
    pool_.RunInSlices(
        [](void* context, std::size_t firstRow, std::size_t endRow) {
          const Job& job = *static_cast<const Job*>(context);
          (*job.work)(*job.frames, static_cast<std::int32_t>(firstRow), static_cast<std::int32_t>(endRow));
        },
        &job, static_cast<std::size_t>(frames.format.height),
        SlicePool::DefaultSliceUnits(static_cast<std::size_t>(frames.format.stride)));
  }
  int Threads() const { return pool_.Threads(); }

 private:
  SlicePool pool_;
};
#endif

struct Work {
  std::string name;
  Runner* runner;
  RangeWork work;
  std::vector<double> seconds;  // per frame, one per timed round
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

// One round of a work: enough iterations to last kMinimumRoundSeconds, after one
// untimed frame, so that its figure does not depend on the work before it (whose
// threads or bytes the first frame would otherwise wait for).
double SecondsPerFrame(Work& work, const Frames& frames) {
  work.runner->Run(work.work, frames);
  int iterations = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    work.runner->Run(work.work, frames);
    benchmark::ClobberMemory();
    ++iterations;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (iterations < kMinimumIterations || elapsed < kMinimumRoundSeconds);
  return elapsed / iterations;
}

RangeWork Compose(ComposeRoutine routine, double progress) {
  static const BlendTable table;
  return [routine, progress](const Frames& f, std::int32_t firstRow, std::int32_t endRow) {
    routine(table, {f.from, f.to}, progress, f.format, f.out, firstRow, endRow);
  };
}

// The progress each kind is timed at: a dissolve and a fade away from their ends.
double ProgressOfKind(std::int32_t kind) {
  return kind == FadeThroughBlack ? kFadeProgress : kDissolveProgress;
}

const vector::Kernels* KernelSet(const char* name) {
  const vector::KernelSets supported = vector::SupportedKernels();
  for (int set = 0; set < supported.count; ++set) {
    if (std::strcmp(supported.sets[set]->name, name) == 0) return supported.sets[set];
  }
  return nullptr;
}

class SizeBench {
 public:
  SizeBench(const FrameSize& size, int rounds) : size_(size), frames_(size.Format()), rounds_(rounds) {}

  void Add(const std::string& name, Runner& runner, RangeWork work) {
    works_.push_back({name + runner.Suffix(), &runner, std::move(work), {}});
  }

  void Measure() {
    for (Work& work : works_) SecondsPerFrame(work, frames_);  // warm-up
    for (int round = 0; round < rounds_; ++round) {
      const Runner* previous = nullptr;
      for (Work& work : works_) {
        // The first work on another runner runs a round untimed first: cores idle
        // while the other runner ran take that long to come back to speed.
        if (work.runner != previous) SecondsPerFrame(work, frames_);
        previous = work.runner;
        work.seconds.push_back(SecondsPerFrame(work, frames_));
      }
    }
    for (const Work& work : works_) {
      const double median = work.Median();
      std::printf("  %-40s %10.1f us %8.2f GB/s\n", work.name.c_str(), median * 1e6,
                  static_cast<double>(frames_.bytes) / median * 1e-9);
    }
  }

  // numerator / denominator, against a goal when there is one ("" for none).
  void Ratio(const std::string& numerator, const std::string& denominator, const char* goal = "",
             double limit = 0) const {
    const Work *top = Find(numerator), *bottom = Find(denominator);
    const std::string label = numerator + " / " + denominator;
    if (!top || !bottom) {
      std::printf("  ratio %-52s     n/a (not run here)\n", label.c_str());
      return;
    }
    const double ratio = top->Median() / bottom->Median();
    std::printf("  ratio %-52s %7.2f", label.c_str(), ratio);
    if (goal[0] != '\0') {
      const bool met = goal[0] == '<' ? ratio <= limit : ratio >= limit;
      std::printf("   goal %s %.2f: %s", goal, limit, met ? "met" : "MISSED");
    }
    std::printf("\n");
  }

 private:
  const Work* Find(const std::string& name) const {
    for (const Work& work : works_) {
      if (work.name == name) return &work;
    }
    return nullptr;
  }

  const FrameSize& size_;
  Frames frames_;
  int rounds_;
  std::vector<Work> works_;
};

void BenchSize(const FrameSize& size, int rounds) {
  static SingleThread single;
  std::vector<Runner*> runners = {&single};
  std::string threads = "sliced: n/a (no slice pool in this build)";
#if defined(_WIN32)
  static Sliced sliced;
  runners.push_back(&sliced);
  threads = "sliced: " + std::to_string(sliced.Threads()) + " threads, slices of " +
            std::to_string(SlicePool::kDefaultSliceBytes >> 10) + " KiB";
#endif
  const std::size_t frameBytes = size.Format().frameBytes;
  std::printf("== %s: %zu bytes a frame; %s\n", size.name, frameBytes, threads.c_str());

  const vector::Kernels& selected = vector::SelectedKernels();
  const bench::MemoryLoops& loops =
      std::strcmp(selected.name, "avx2") == 0 ? bench::kAvx2MemoryLoops : bench::kSse2MemoryLoops;
  const std::string orLoop = std::string("OrLoop/") + loops.name,
                    copyLoop = std::string("CopyLoop/") + loops.name;
  const bool small = frameBytes <= kDefaultFrameFormat.frameBytes * 4 / 3;

  SizeBench bench(size, rounds);
  for (Runner* runner : runners) {
    // Every kind at whole percents, and smooth where that is another routine.
    for (const TransitionKindInfo& kind : kTransitionKinds) {
      const ComposeRoutine percent = ComposeRoutineFor(kind.value, BlendPrecision::WholePercent);
      const ComposeRoutine smooth = ComposeRoutineFor(kind.value, BlendPrecision::Smooth);
      bench.Add(std::string("Compose") + kind.name, *runner, Compose(percent, ProgressOfKind(kind.value)));
      if (smooth != percent) {
        bench.Add(std::string("ComposeSmooth") + kind.name, *runner,
                  Compose(smooth, ProgressOfKind(kind.value)));
      }
    }
    bench.Add(orLoop, *runner, OverBytes([&loops](const Frames& f, std::size_t begin, std::size_t end) {
                loops.orBytes(f.from + begin, f.to + begin, f.out + begin, end - begin);
              }));
    bench.Add(copyLoop, *runner, OverBytes([&loops](const Frames& f, std::size_t begin, std::size_t end) {
                loops.copy(f.from + begin, f.out + begin, end - begin);
              }));
    bench.Add("memcpy", *runner, OverBytes([](const Frames& f, std::size_t begin, std::size_t end) {
                std::memcpy(f.out + begin, f.from + begin, end - begin);
              }));
  }
  // The other vector set and the table path, on one thread: at the small size
  // only, where they were first held to goals (the table path is slow).
  if (small) {
    if (const vector::Kernels* sse2 = KernelSet("sse2")) {
      bench.Add("CrossDissolve/sse2", single,
                OverBytes([sse2](const Frames& f, std::size_t begin, std::size_t end) {
                  vector::BlendBytes(*sse2, f.to + begin, f.from + begin, Percent(kDissolveProgress),
                                     f.out + begin, end - begin);
                }));
      bench.Add("OrLoop/sse2", single, OverBytes([](const Frames& f, std::size_t begin, std::size_t end) {
                  bench::kSse2MemoryLoops.orBytes(f.from + begin, f.to + begin, f.out + begin, end - begin);
                }));
    }
    bench.Add("CrossDissolve/table", single,
              Compose(reference::ComposeRoutineFor(CrossDissolve), kDissolveProgress));
  }
  bench.Measure();

  for (Runner* runner : runners) {
    const std::string suffix = runner->Suffix();
    bench.Ratio("ComposeCrossDissolve" + suffix, orLoop + suffix, "<=", 1.25);
    bench.Ratio("ComposeFadeThroughBlack" + suffix, copyLoop + suffix, "<=", 1.3);
    bench.Ratio("ComposeSmoothCrossDissolve" + suffix, orLoop + suffix);
    bench.Ratio("ComposeSmoothFadeThroughBlack" + suffix, copyLoop + suffix);
    bench.Ratio(copyLoop + suffix, "memcpy" + suffix);
  }
  if (runners.size() > 1) {
    const std::string suffix = runners[1]->Suffix();
    // Above 1: the sliced frame is faster.
    bench.Ratio("ComposeCrossDissolve", "ComposeCrossDissolve" + suffix);
    bench.Ratio("ComposeSmoothCrossDissolve", "ComposeSmoothCrossDissolve" + suffix);
    bench.Ratio("memcpy", "memcpy" + suffix);
  }
  if (small) {
    bench.Ratio("CrossDissolve/table", "ComposeCrossDissolve", ">=", 15);
    bench.Ratio("CrossDissolve/table", "CrossDissolve/sse2", ">=", 8);
    bench.Ratio("CrossDissolve/sse2", "OrLoop/sse2");
  }
  std::printf("\n");
}

}  // namespace
}  // namespace molvane

int main(int argc, char** argv) {
  std::string filter;
  int rounds = molvane::kDefaultRounds;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--filter=", 0) == 0) {
      filter = argument.substr(9);
    } else if (argument.rfind("--rounds=", 0) == 0 && std::atoi(argument.c_str() + 9) > 0) {
      rounds = std::atoi(argument.c_str() + 9);
    } else {
      std::fprintf(stderr,
                   "kernel_bench: unknown argument %s\nusage: kernel_bench [--filter=TEXT] [--rounds=N]\n",
                   argv[i]);
      return 2;
    }
  }
  std::printf("kernels chosen for production: %s; the median of %d interleaved rounds per size\n\n",
              molvane::vector::SelectedKernels().name, rounds);
  for (const molvane::FrameSize& size : molvane::kSizes) {
    if (filter.empty() || std::string(size.name).find(filter) != std::string::npos)
      molvane::BenchSize(size, rounds);
  }
  return 0;
}
