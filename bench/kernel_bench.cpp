// Per-frame cost of the composition kernels: cross-dissolve and fade through
// black on the table path and on each vector path, beside the cost of moving the
// same bytes (memcpy, a copy loop, a two-in one-out loop). After the runs it
// prints the ratios the kernels are held to; they are goals, measured, not asserted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "compose.h"
#include "compose_vector.h"
#include "memory_loops.h"

namespace molvane {
namespace {

constexpr int kDissolvePercent = 37;
constexpr int kFadePercent = 30;  // row 40 of the first image
constexpr std::size_t kAlignment = 64;
// Ratios of medians over several short runs hold steadier on a shared machine
// than those of single runs.
constexpr int kRepetitions = 7;
constexpr double kMinimumSeconds = 0.1;

// Three frames, each starting on a cache line, with random bytes in the inputs.
class Frames {
 public:
  Frames() : storage_(3 * kFrameBytes + kAlignment) {
    std::uint8_t* base = storage_.data();
    base += (kAlignment - reinterpret_cast<std::uintptr_t>(base) % kAlignment) % kAlignment;
    from = base;
    to = base + kFrameBytes;
    out = base + 2 * kFrameBytes;
    std::mt19937 random(1);
    for (std::size_t i = 0; i < 2 * kFrameBytes; ++i) from[i] = static_cast<std::uint8_t>(random());
  }

  std::uint8_t* from;
  std::uint8_t* to;
  std::uint8_t* out;

 private:
  std::vector<std::uint8_t> storage_;
};

Frames& SharedFrames() {
  static Frames frames;
  return frames;
}

// Runs one frame's work per iteration and reports the bytes written per second.
template <typename Work>
void Register(const std::string& name, Work work) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [work](benchmark::State& state) {
                                 Frames& frames = SharedFrames();
                                 for (auto _ : state) {
                                   work(frames);
                                   benchmark::ClobberMemory();
                                 }
                                 state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                                         static_cast<std::int64_t>(kFrameBytes));
                               })
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(kMinimumSeconds)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true);
}

double ProgressOf(int percent) { return (percent + 0.5) / 100.0; }

void RegisterAll() {
  static const BlendTable table;
  Register("CrossDissolve/table", [](Frames& f) {
    reference::ComposeCrossDissolve(table, {f.from, f.to}, ProgressOf(kDissolvePercent), f.out, 0,
                                    kFrameBytes);
  });
  Register("FadeThroughBlack/table", [](Frames& f) {
    reference::ComposeFadeThroughBlack(table, {f.from, f.to}, ProgressOf(kFadePercent), f.out, 0,
                                       kFrameBytes);
  });
  const vector::KernelSets supported = vector::SupportedKernels();
  for (int set = 1; set < supported.count; ++set) {  // the portable set is not a vector path
    const vector::Kernels* kernels = supported.sets[set];
    Register(std::string("CrossDissolve/") + kernels->name, [kernels](Frames& f) {
      vector::BlendBytes(*kernels, f.to, f.from, kDissolvePercent, f.out, kFrameBytes);
    });
    Register(std::string("FadeThroughBlack/") + kernels->name, [kernels](Frames& f) {
      vector::ScaleBytes(*kernels, f.from, 100 - 2 * kFadePercent, f.out, kFrameBytes);
    });
    const bench::MemoryLoops* loops =
        std::strcmp(kernels->name, "avx2") == 0 ? &bench::kAvx2MemoryLoops : &bench::kSse2MemoryLoops;
    Register(std::string("CopyLoop/") + loops->name,
             [loops](Frames& f) { loops->copy(f.from, f.out, kFrameBytes); });
    Register(std::string("OrLoop/") + loops->name,
             [loops](Frames& f) { loops->orBytes(f.from, f.to, f.out, kFrameBytes); });
  }
  Register("memcpy", [](Frames& f) { std::memcpy(f.out, f.from, kFrameBytes); });
  Register("ComposeCrossDissolve", [](Frames& f) {
    ComposeCrossDissolve(table, {f.from, f.to}, ProgressOf(kDissolvePercent), f.out, 0, kFrameBytes);
  });
}

// Shows the runs as the console does, without colour, and keeps each median's
// time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> medians;
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians.push_back(run);
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(medians);
  }

  // numerator / denominator, against a goal when there is one ("" for none).
  void PrintRatio(const std::string& numerator, const std::string& denominator, const char* goal,
                  double limit) const {
    const auto top = times_.find(numerator), bottom = times_.find(denominator);
    if (top == times_.end() || bottom == times_.end()) {
      std::printf("ratio %-48s n/a (not run here)\n", (numerator + " / " + denominator).c_str());
      return;
    }
    const double ratio = top->second / bottom->second;
    const char* verdict = "";
    if (goal[0] == '>') verdict = ratio >= limit ? "met" : "MISSED";
    if (goal[0] == '<') verdict = ratio <= limit ? "met" : "MISSED";
    std::printf("ratio %-48s %7.2f", (numerator + " / " + denominator).c_str(), ratio);
    if (goal[0] != '\0') std::printf("   goal %s %.2f: %s", goal, limit, verdict);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace molvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  molvane::RegisterAll();
  std::printf("kernels chosen for production: %s\n", molvane::vector::SelectedKernels().name);
  molvane::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  reporter.PrintRatio("CrossDissolve/table", "CrossDissolve/avx2", ">=", 15);
  reporter.PrintRatio("CrossDissolve/avx2", "OrLoop/avx2", "<=", 1.25);
  reporter.PrintRatio("FadeThroughBlack/avx2", "CopyLoop/avx2", "<=", 1.3);
  reporter.PrintRatio("CrossDissolve/table", "CrossDissolve/sse2", ">=", 8);
  reporter.PrintRatio("CrossDissolve/sse2", "OrLoop/sse2", "", 0);
  reporter.PrintRatio("FadeThroughBlack/sse2", "CopyLoop/sse2", "", 0);
  reporter.PrintRatio("FadeThroughBlack/table", "FadeThroughBlack/avx2", "", 0);
  reporter.PrintRatio("FadeThroughBlack/table", "FadeThroughBlack/sse2", "", 0);
  reporter.PrintRatio("CopyLoop/avx2", "memcpy", "", 0);
  reporter.PrintRatio("ComposeCrossDissolve", "CrossDissolve/avx2", "", 0);
  benchmark::Shutdown();
  return 0;
}
