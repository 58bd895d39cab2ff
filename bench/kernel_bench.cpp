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
// Every vector set the processor runs is timed beside the others, each against the
// baseline loops of its own vector width, and the set the production routines
// use is stated: the widest supported, or the one MOLVANE_KERNEL_SET names.
//
// usage: [MOLVANE_KERNEL_SET=portable|sse2|avx2|avx512] kernel_bench [--filter=TEXT] [--rounds=N]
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

// A precision's weight of a progress and its byte kernels.
struct PrecisionWeights {
  int (*of)(double progress);
  int full;
  void (*scale)(const vector::Kernels&, const std::uint8_t*, int, std::uint8_t*, std::size_t);
  void (*blend)(const vector::Kernels&, const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*,
                std::size_t);
};

PrecisionWeights WeightsOf(BlendPrecision precision) {
  if (precision == BlendPrecision::Smooth) {
    return {SmoothWeight, kSmoothWeightSteps, vector::SmoothScaleBytes, vector::SmoothBlendBytes};
  }
  return {Percent, vector::kFullPercent, vector::ScaleBytes, vector::BlendBytes};
}

RangeWork Compose(ComposeRoutine routine, double progress) {
  static const BlendTable table;
  return [routine, progress](const Frames& f, std::int32_t firstRow, std::int32_t endRow) {
    routine(table, {f.from, f.to}, progress, f.format, f.out, firstRow, endRow);
  };
}

// The progress each kind is timed at: a dissolve and a fade away from their ends.
double ProgressOfKind(std::int32_t kind) {
  return kind == FadeThroughBlack || kind == FadeThroughWhite ? kFadeProgress : kDissolveProgress;
}

// The baseline loops of a kernel set's width (the portable set's: SSE2's).
const bench::MemoryLoops& LoopsOf(const vector::Kernels& kernels) {
  if (std::strcmp(kernels.name, "avx512") == 0) return bench::kAvx512MemoryLoops;
  if (std::strcmp(kernels.name, "avx2") == 0) return bench::kAvx2MemoryLoops;
  return bench::kSse2MemoryLoops;
}

// The vector sets this processor runs, narrowest first: the portable set is not
// among them (it is the table path's speed, timed as such).
std::vector<const vector::Kernels*> VectorSets() {
  const vector::KernelSets supported = vector::SupportedKernels();
  std::vector<const vector::Kernels*> sets;
  for (int set = 0; set < supported.count; ++set) {
    if (std::strcmp(supported.sets[set]->name, "portable") != 0) sets.push_back(supported.sets[set]);
  }
  return sets;
}

bool IsSupported(const vector::Kernels& kernels) {
  const vector::KernelSets supported = vector::SupportedKernels();
  return std::find(supported.sets, supported.sets + supported.count, &kernels) !=
         supported.sets + supported.count;
}

// The byte kernel each vector kind's routine calls at the progress it is timed
// at, on a set of one's choice: the dissolve blends both images, the fade scales
// the first one before the midpoint.
RangeWork DissolveWith(const vector::Kernels& kernels, BlendPrecision precision) {
  const PrecisionWeights weights = WeightsOf(precision);
  const int weight = weights.of(kDissolveProgress);
  return OverBytes([&kernels, weights, weight](const Frames& f, std::size_t begin, std::size_t end) {
    weights.blend(kernels, f.to + begin, f.from + begin, weight, f.out + begin, end - begin);
  });
}

RangeWork FadeWith(const vector::Kernels& kernels, BlendPrecision precision) {
  const PrecisionWeights weights = WeightsOf(precision);
  const int weight = weights.of(kFadeProgress);
  const int scale = weights.full - 2 * weight;  // before the midpoint: the first image
  return OverBytes([&kernels, weights, scale](const Frames& f, std::size_t begin, std::size_t end) {
    weights.scale(kernels, f.from + begin, scale, f.out + begin, end - begin);
  });
}

class SizeBench {
 public:
  SizeBench(const FrameSize& size, int rounds) : size_(size), frames_(size.Format()), rounds_(rounds) {}

  void Add(const std::string& name, Runner& runner, RangeWork work) {
    works_.push_back({name + runner.Suffix(), &runner, std::move(work), {}});
  }
  bool Has(const std::string& name) const { return Find(name) != nullptr; }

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
    const std::string label = numerator + " / " + denominator;
    const double ratio = Quotient(numerator, denominator);
    if (ratio < 0) {
      std::printf("  ratio %-52s     n/a (not run here)\n", label.c_str());
      return;
    }
    std::printf("  ratio %-52s %7.2f", label.c_str(), ratio);
    if (goal[0] != '\0') std::printf("   goal %s %.2f: %s", goal, limit, Verdict(ratio, goal, limit));
    std::printf("\n");
  }

  // The median of numerator over that of denominator; -1 when either did not run.
  double Quotient(const std::string& numerator, const std::string& denominator) const {
    const Work *top = Find(numerator), *bottom = Find(denominator);
    if (!top || !bottom) return -1;
    return top->Median() / bottom->Median();
  }

  static const char* Verdict(double ratio, const char* goal, double limit) {
    const bool met = goal[0] == '<' ? ratio <= limit : ratio >= limit;
    return met ? "met" : "MISSED";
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

// The goals of the kernels at every size, single-threaded and sliced, against the
// baseline loops of their own vector width.
constexpr double kDissolveGoal = 1.25;  // the dissolve over the a | b loop
constexpr double kFadeGoal = 1.3;       // the fade over the copy loop
// The fade through white over the copy loop as the black fade, the random dissolve
// over the a | b loop; at the small sizes neither slower than the dissolve.
constexpr double kRandomDissolveGoal = 1.25;
constexpr double kSmallKindGoal = 1.0;

// Which set the production routines use, and why; which sets are built and not run.
void PrintKernelChoice() {
  const vector::KernelChoice& choice = vector::SelectedKernelChoice();
  const char* const request = std::getenv(vector::kKernelSetVariable);
  std::printf("kernels chosen for production: %s (", choice.kernels->name);
  switch (choice.reason) {
    case vector::KernelChoiceReason::Widest:
      std::printf("the widest this processor and system run; %s forces another", vector::kKernelSetVariable);
      break;
    case vector::KernelChoiceReason::Requested:
      std::printf("forced by %s=%s", vector::kKernelSetVariable, request);
      break;
    case vector::KernelChoiceReason::Unsupported:
      std::printf("%s=%s refused: not supported here; the widest supported instead",
                  vector::kKernelSetVariable, request);
      break;
    case vector::KernelChoiceReason::Unknown:
      std::printf("%s=%s refused: no such set; the widest supported instead", vector::kKernelSetVariable,
                  request);
      break;
  }
  std::printf(")\n");
  const vector::KernelSets built = vector::BuiltKernels();
  for (int set = 0; set < built.count; ++set) {
    if (!IsSupported(*built.sets[set])) {
      std::printf("kernels %s built but not run: this processor or its system lacks them\n",
                  built.sets[set]->name);
    }
  }
}

// Every vector set side by side on one thread: each kind's byte kernel at both
// precisions over the baseline loops of the set's own width.
void PrintSetTable(const SizeBench& bench, const std::vector<const vector::Kernels*>& sets, bool small) {
  std::printf("  %-8s %18s %18s %24s %24s\n", "set", "dissolve / a | b", "fade / copy",
              "smooth dissolve / a | b", "smooth fade / copy");
  for (const vector::Kernels* kernels : sets) {
    const std::string name = kernels->name;
    const std::string orLoop = "OrLoop/" + std::string(LoopsOf(*kernels).name);
    const std::string copyLoop = "CopyLoop/" + std::string(LoopsOf(*kernels).name);
    const double dissolve = bench.Quotient("CrossDissolve/" + name, orLoop);
    const double fade = bench.Quotient("FadeThroughBlack/" + name, copyLoop);
    const double smoothDissolve = bench.Quotient("SmoothCrossDissolve/" + name, orLoop);
    const double smoothFade = bench.Quotient("SmoothFadeThroughBlack/" + name, copyLoop);
    // The goals hold the widest set at the small size; the narrower ones are
    // bound by their instruction count there (AVX2: 12 vector operations for every
    // 32 bytes against the a | b loop's one).
    const bool held = small && name == "avx512";
    char dissolveText[32], fadeText[32];
    std::snprintf(dissolveText, sizeof dissolveText, held ? "%.2f (%s)" : "%.2f", dissolve,
                  SizeBench::Verdict(dissolve, "<=", kDissolveGoal));
    std::snprintf(fadeText, sizeof fadeText, held ? "%.2f (%s)" : "%.2f", fade,
                  SizeBench::Verdict(fade, "<=", kFadeGoal));
    std::printf("  %-8s %18s %18s %24.2f %24.2f%s\n", kernels->name, dissolveText, fadeText, smoothDissolve,
                smoothFade, kernels == &vector::SelectedKernels() ? "   <- production" : "");
  }
  if (small) {
    std::printf("  goals at this size for avx512: dissolve <= %.2f, fade <= %.2f\n", kDissolveGoal,
                kFadeGoal);
  }
}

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
  const bench::MemoryLoops& loops = LoopsOf(selected);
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
  // Every vector set on one thread, each beside the baseline loops of its width.
  const std::vector<const vector::Kernels*> sets = VectorSets();
  for (const vector::Kernels* kernels : sets) {
    const std::string name = kernels->name;
    bench.Add("CrossDissolve/" + name, single, DissolveWith(*kernels, BlendPrecision::WholePercent));
    bench.Add("FadeThroughBlack/" + name, single, FadeWith(*kernels, BlendPrecision::WholePercent));
    bench.Add("SmoothCrossDissolve/" + name, single, DissolveWith(*kernels, BlendPrecision::Smooth));
    bench.Add("SmoothFadeThroughBlack/" + name, single, FadeWith(*kernels, BlendPrecision::Smooth));
    const bench::MemoryLoops& own = LoopsOf(*kernels);
    if (!bench.Has(std::string("OrLoop/") + own.name)) {
      bench.Add(std::string("OrLoop/") + own.name, single,
                OverBytes([&own](const Frames& f, std::size_t begin, std::size_t end) {
                  own.orBytes(f.from + begin, f.to + begin, f.out + begin, end - begin);
                }));
      bench.Add(std::string("CopyLoop/") + own.name, single,
                OverBytes([&own](const Frames& f, std::size_t begin, std::size_t end) {
                  own.copy(f.from + begin, f.out + begin, end - begin);
                }));
    }
  }
  // The table path, on one thread: at the small size only, where it was first
  // held to goals (it is slow).
  if (small) {
    bench.Add("CrossDissolve/table", single,
              Compose(reference::ComposeRoutineFor(CrossDissolve), kDissolveProgress));
  }
  bench.Measure();

  for (Runner* runner : runners) {
    const std::string suffix = runner->Suffix();
    bench.Ratio("ComposeCrossDissolve" + suffix, orLoop + suffix, "<=", kDissolveGoal);
    bench.Ratio("ComposeFadeThroughBlack" + suffix, copyLoop + suffix, "<=", kFadeGoal);
    bench.Ratio("ComposeSmoothCrossDissolve" + suffix, orLoop + suffix);
    bench.Ratio("ComposeSmoothFadeThroughBlack" + suffix, copyLoop + suffix);
    bench.Ratio(copyLoop + suffix, "memcpy" + suffix);
    bench.Ratio("ComposeFadeThroughWhite" + suffix, copyLoop + suffix, "<=", kFadeGoal);
    bench.Ratio("ComposeSmoothFadeThroughWhite" + suffix, copyLoop + suffix, "<=", kFadeGoal);
    bench.Ratio("ComposeRandomDissolve" + suffix, orLoop + suffix, "<=", kRandomDissolveGoal);
    bench.Ratio("ComposeSmoothRandomDissolve" + suffix, orLoop + suffix, "<=", kRandomDissolveGoal);
    if (small) {
      for (const char* kind : {"FadeThroughWhite", "RandomDissolve"}) {
        bench.Ratio(std::string("Compose") + kind + suffix, "ComposeCrossDissolve" + suffix,
                    "<=", kSmallKindGoal);
      }
    }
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
  }
  PrintSetTable(bench, sets, small);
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
  molvane::PrintKernelChoice();
  std::printf("the median of %d interleaved rounds per size\n\n", rounds);
  for (const molvane::FrameSize& size : molvane::kSizes) {
    if (filter.empty() || std::string(size.name).find(filter) != std::string::npos)
      molvane::BenchSize(size, rounds);
  }
  return 0;
}
