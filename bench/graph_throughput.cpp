// Frames per second of the filter in a real graph, with no reference clock, into
// Wine's Null Renderer, beside the kernel's own per-frame time measured in the
// same run: the graph's overhead per frame as a ratio, with the process free to use
// every core and then pinned to one. Then where a frame's time goes: the worker
// loop of a timed copy of the stream, split into taking a buffer, filling it and
// delivering it, and the platform calls on that path timed alone. It states the
// kernel set that ran and the allocator the connection got. (The kernel sets side
// by side against the loops that only move their bytes are kernel_bench's, which
// bench/run.sh runs first.)
#include <dshow.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "com_support.h"
#include "compose.h"
#include "compose_vector.h"
#include "grabber_graph.h"
#include "memory_allocator.h"
#include "slice_pool.h"
#include "transition_filter.h"
#include "transition_pin.h"
#include "x86_features.h"

namespace {

using molvane::testing::ComPtr;

// The default frame, 320 x 240 RGB24, which the kinds are timed at.
constexpr const molvane::FrameFormat& kFrame = molvane::kDefaultFrameFormat;

constexpr int kFramesPerRun = 4000;
constexpr int kIntervalMs = 1;
// Rounds over every kind, the best run of each counting: other processes share the
// machine, and a round takes the kinds in turn so that a busy spell hits all alike.
constexpr int kRounds = 5;
constexpr int kCallRepeats = 20000;
constexpr DWORD kCompletionWaitMs = 60000;
// The part of a frame's cost the graph may add to the fast kernel's own time.
constexpr double kOverheadGoal = 1.5;
// 1920 x 1080 RGB32 through ITransitionFormat: the graph against the sliced kernel
// alone, each measured in turn within every round.
constexpr LONG kWideWidth = 1920, kWideHeight = 1080;
constexpr WORD kWideBitCount = 32;
constexpr molvane::FrameFormat kWideFrame = molvane::MakeFrameFormat(kWideWidth, kWideHeight, kWideBitCount);
constexpr std::size_t kWideFrameBytes = kWideFrame.frameBytes;
constexpr int kWideFramesPerRun = 400;
// A 1080p run takes a fifth of a second and both sides swing by a fifth from run to
// run on a shared machine: more rounds than at 320 x 240, for a best of each that holds.
constexpr int kWideRounds = 15;
constexpr double kWideGoal = 1.1;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Check(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return true;
  std::fprintf(stderr, "%s failed: 0x%08lx\n", step, static_cast<unsigned long>(result));
  return false;
}

// Which allocator the connections got: ours or the renderer's, once one has been made.
enum class AllocatorSeen { None, Ours, Downstream, Both };
AllocatorSeen allocatorSeen = AllocatorSeen::None;

void NoteAllocator(IBaseFilter* source) {
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  if (FAILED(source->EnumPins(&pins))) return;
  if (pins->Next(1, &pin, nullptr) == S_OK) {
    // Both sources here are ours: their one pin is a CBaseOutputPin.
    const bool ours = static_cast<CBaseOutputPin*>(static_cast<CBasePin*>(pin))->UsesOwnAllocator();
    const AllocatorSeen seen = ours ? AllocatorSeen::Ours : AllocatorSeen::Downstream;
    allocatorSeen =
        allocatorSeen == AllocatorSeen::None || allocatorSeen == seen ? seen : AllocatorSeen::Both;
    pin->Release();
  }
  pins->Release();
}

const char* AllocatorSeenText() {
  switch (allocatorSeen) {
    case AllocatorSeen::Ours:
      return "the pin's own (ours, on an SRW lock and a condition variable), on every connection";
    case AllocatorSeen::Downstream:
      return "the Null Renderer's (Wine's memory allocator), on every connection";
    case AllocatorSeen::Both:
      return "ours on some connections, the Null Renderer's on others";
    case AllocatorSeen::None:
      break;
  }
  return "none: no connection was made";
}

// One whole run of a source set up for `frames` frames, connected straight to a
// Null Renderer, with no clock: seconds per frame, or a negative value on failure.
double RunThroughGraph(IBaseFilter* source, int frames = kFramesPerRun) {
  molvane::testing::GrabberGraph graph;
  const HRESULT built =
      graph.Build(source, molvane::testing::Connection::Direct, molvane::testing::Grabber::LeftOut);
  if (!Check(built, graph.FailedStep()) || !Check(graph.SetClock(nullptr), "removing the clock")) return -1;
  NoteAllocator(source);

  const Clock::time_point start = Clock::now();
  if (!Check(graph.control->Run(), "running the graph")) return -1;
  const long code = graph.WaitForEnd(kCompletionWaitMs);
  const double seconds = SecondsSince(start);
  graph.Stop();
  if (code != EC_COMPLETE) {
    std::fprintf(stderr, "the run ended with event %ld instead of EC_COMPLETE\n", code);
    return -1;
  }
  return seconds / frames;
}

const std::vector<BYTE>& FromImage() {
  static const std::vector<BYTE> image(kFrame.frameBytes, 200);
  return image;
}
const std::vector<BYTE>& ToImage() {
  static const std::vector<BYTE> image(kFrame.frameBytes, 30);
  return image;
}

// The product filter, as a client sets it up through its control interface.
double FilterSecondsPerFrame(std::int32_t kind) {
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(nullptr, &result);
  if (!object || !Check(result, "creating the filter")) return -1;
  object->NonDelegatingAddRef();
  auto* filter = static_cast<TransitionFilter*>(object);
  filter->SetImages(FromImage().data(), ToImage().data());
  filter->SetTransitionType(kind);
  filter->SetFrameInterval(kIntervalMs / 1000.0);
  filter->SetDuration((kFramesPerRun - 1) * kIntervalMs / 1000.0);
  const double secondsPerFrame = RunThroughGraph(filter);
  object->NonDelegatingRelease();
  return secondsPerFrame;
}

// The fast kernel's own time per frame over as many frames as a graph run has, on a
// thread of its own as the stream's worker is, into a buffer of the allocator the
// connection gets (placed in its page as the graph's are): measured in turn with the
// graph runs of every round, so that both see the machine alike.
double KernelSecondsPerFrame(molvane::ComposeRoutine routine) {
  ComPtr<IMemAllocator> allocator;
  IMediaSample* sample = nullptr;
  BYTE* out = nullptr;
  ALLOCATOR_PROPERTIES request = {1, static_cast<long>(kFrame.frameBytes), 1, 0}, granted = {};
  if (FAILED(CMemoryAllocator::Create(&allocator)) || FAILED(allocator->SetProperties(&request, &granted)) ||
      FAILED(allocator->Commit()) || FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0)) ||
      FAILED(sample->GetPointer(&out))) {
    return -1;
  }
  double seconds = 0;
  std::thread([&] {
    const molvane::BlendTable table;
    const Clock::time_point start = Clock::now();
    for (int frame = 0; frame < kFramesPerRun; ++frame) {
      routine(table, {FromImage().data(), ToImage().data()}, (frame % 100) / 100.0 + 0.005, kFrame, out, 0,
              kFrame.height);
    }
    seconds = SecondsSince(start) / kFramesPerRun;
  }).join();
  sample->Release();
  allocator->Decommit();
  return seconds;
}

// Time spent in each step of the worker's loop, summed over a run.
struct LoopTimes {
  double getBuffer = 0, fill = 0, deliver = 0, loop = 0;
  long frames = 0;
};

class Stopwatch {
 public:
  explicit Stopwatch(double* total) : total_(total), start_(Clock::now()) {}
  ~Stopwatch() { *total_ += SecondsSince(start_); }

 private:
  double* total_;
  Clock::time_point start_;
};

// The stream with every step of its worker's loop timed; otherwise the same object.
class TimedStream : public TransitionPin {
 public:
  using TransitionPin::TransitionPin;

  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags) override {
    Stopwatch watch(&times.getBuffer);
    return TransitionPin::GetDeliveryBuffer(sample, start, stop, flags);
  }
  HRESULT FillBuffer(IMediaSample* sample) override {
    Stopwatch watch(&times.fill);
    const HRESULT filled = TransitionPin::FillBuffer(sample);
    if (filled == S_OK) ++times.frames;
    return filled;
  }
  HRESULT Deliver(IMediaSample* sample) override {
    Stopwatch watch(&times.deliver);
    return TransitionPin::Deliver(sample);
  }

  LoopTimes times;  // written by the worker only, read once it has stopped

 protected:
  HRESULT DoBufferProcessingLoop() override {
    Stopwatch watch(&times.loop);
    return TransitionStream::DoBufferProcessingLoop();
  }
};

// A source whose one stream is a TimedStream.
class TimedSource : public CSource {
 public:
  explicit TimedSource(HRESULT* result) : CSource(nullptr, nullptr, CLSID_Molvane) {
    CAutoLock lock(&m_cStateLock);
    stream = new TimedStream(result, this, L"Timed");
  }
  TimedStream* stream;  // owned through the stream table
};

// One run of the timed stream; false on failure.
bool TimeTheLoop(std::int32_t kind, LoopTimes* times) {
  HRESULT result = S_OK;
  auto* source = new TimedSource(&result);
  source->NonDelegatingAddRef();
  TimedStream* stream = source->stream;
  stream->SetImages(FromImage().data(), ToImage().data());
  stream->SetTransitionType(kind);
  stream->SetFrameIntervalMs(kIntervalMs);
  stream->SetDuration((kFramesPerRun - 1) * kIntervalMs / 1000.0);
  const bool ran = Check(result, "creating the timed source") && RunThroughGraph(source) > 0;
  *times = stream->times;
  source->NonDelegatingRelease();
  return ran;
}

// Seconds per call of a step repeated kCallRepeats times.
template <typename Step>
double SecondsPerCall(Step step) {
  const Clock::time_point start = Clock::now();
  for (int call = 0; call < kCallRepeats; ++call) step();
  return SecondsSince(start) / kCallRepeats;
}

// A committed allocator of one frame-sized buffer; false on failure.
bool Prepare(IMemAllocator* allocator) {
  ALLOCATOR_PROPERTIES request = {1, static_cast<long>(kFrame.frameBytes), 1, 0}, granted = {};
  return Check(allocator->SetProperties(&request, &granted), "sizing the allocator") &&
         Check(allocator->Commit(), "committing the allocator");
}

// Seconds per GetBuffer and sample Release.
double BufferRoundTrip(IMemAllocator* allocator) {
  return SecondsPerCall([&] {
    IMediaSample* sample = nullptr;
    if (SUCCEEDED(allocator->GetBuffer(&sample, nullptr, nullptr, 0))) sample->Release();
  });
}

// The platform calls the worker makes for every frame, timed alone.
void TimePlatformCalls() {
  ComPtr<IMemAllocator> allocator, ours;
  if (!Check(molvane::testing::CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator),
             "creating an allocator") ||
      !Check(CMemoryAllocator::Create(&ours), "creating our allocator") || !Prepare(allocator.Get()) ||
      !Prepare(ours.Get())) {
    return;
  }
  const double bufferRoundTrip = BufferRoundTrip(allocator.Get());
  const double ourRoundTrip = BufferRoundTrip(ours.Get());
  ours->Decommit();
  // The dissolve into the allocator's own buffer, with the buffer taken and given
  // back around every frame as the worker does: the kernel as the loop sees it.
  const molvane::BlendTable table;
  const molvane::ComposeRoutine dissolve = molvane::ComposeRoutineFor(molvane::CrossDissolve);
  double dissolveInLoop = 0;
  for (int frame = 0; frame < kFramesPerRun; ++frame) {
    IMediaSample* sample = nullptr;
    if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0))) break;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    {
      Stopwatch watch(&dissolveInLoop);
      dissolve(table, {FromImage().data(), ToImage().data()}, (frame % 100) / 100.0 + 0.005, kFrame, buffer,
               0, kFrame.height);
    }
    sample->Release();
  }
  IMediaSample* sample = nullptr;
  allocator->GetBuffer(&sample, nullptr, nullptr, 0);
  const double sampleSetters = SecondsPerCall([&] {
    REFERENCE_TIME start = 0, stop = 1;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    sample->GetSize();
    sample->SetTime(&start, &stop);
    sample->SetMediaTime(&start, &stop);
    sample->SetActualDataLength(static_cast<long>(kFrame.frameBytes));
    sample->SetSyncPoint(FALSE);
    sample->SetDiscontinuity(FALSE);
    sample->SetPreroll(FALSE);
  });
  sample->Release();
  allocator->Decommit();
  // The worker asks for a command between frames: one poll of an unsignalled event.
  const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const double commandPoll = SecondsPerCall([&] { WaitForSingleObject(event, 0); });
  CloseHandle(event);
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  const double lockPair = SecondsPerCall([&] {
    EnterCriticalSection(&lock);
    LeaveCriticalSection(&lock);
  });
  DeleteCriticalSection(&lock);

  std::printf("\nplatform calls on the per-frame path, timed alone (us per call)\n");
  std::printf("  allocator GetBuffer + sample Release (Wine)     %8.2f\n", bufferRoundTrip * 1e6);
  std::printf("  allocator GetBuffer + sample Release (ours)     %8.2f\n", ourRoundTrip * 1e6);
  std::printf("  cross-dissolve into the sample, between them      %8.2f\n",
              dissolveInLoop / kFramesPerRun * 1e6);
  std::printf("  FillBuffer's 8 sample calls (Wine's sample)     %8.2f\n", sampleSetters * 1e6);
  std::printf("  command poll, WaitForSingleObject(event, 0)     %8.2f\n", commandPoll * 1e6);
  std::printf("  uncontended critical section enter + leave      %8.2f\n", lockPair * 1e6);
}

const std::vector<BYTE>& WideImage(BYTE value) {
  static const std::vector<BYTE> from(kWideFrameBytes, 200), to(kWideFrameBytes, 30);
  return value == 200 ? from : to;
}

// The filter at 1080p RGB32, dissolving, as a client sets it up.
double WideFilterSecondsPerFrame() {
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(nullptr, &result);
  if (!object || !Check(result, "creating the filter")) return -1;
  object->NonDelegatingAddRef();
  auto* filter = static_cast<TransitionFilter*>(object);
  double secondsPerFrame = -1;
  if (Check(filter->SetFrameFormat(kWideWidth, kWideHeight, kWideBitCount), "setting 1080p RGB32") &&
      Check(filter->SetImages(WideImage(200).data(), WideImage(30).data()), "setting the 1080p images")) {
    filter->SetTransitionType(molvane::CrossDissolve);
    filter->SetFrameInterval(kIntervalMs / 1000.0);
    filter->SetDuration((kWideFramesPerRun - 1) * kIntervalMs / 1000.0);
    secondsPerFrame = RunThroughGraph(filter, kWideFramesPerRun);
  }
  object->NonDelegatingRelease();
  return secondsPerFrame;
}

struct SliceJob {
  const molvane::BlendTable* table;
  molvane::FrameImages images;
  double progress;
  std::uint8_t* out;
};

void DissolveSlice(void* context, std::size_t firstRow, std::size_t endRow) {
  static const molvane::ComposeRoutine dissolve = molvane::ComposeRoutineFor(molvane::CrossDissolve);
  const SliceJob& job = *static_cast<const SliceJob*>(context);
  dissolve(*job.table, job.images, job.progress, kWideFrame, job.out, static_cast<std::int32_t>(firstRow),
           static_cast<std::int32_t>(endRow));
}

// The dissolve the stream runs for each of those frames, sliced on a pool as the
// stream's own, into a buffer of the allocator the connection gets, with nothing
// else around it.
double SlicedKernelSecondsPerFrame(SlicePool& pool, std::uint8_t* out) {
  const molvane::BlendTable table;
  const Clock::time_point start = Clock::now();
  for (int frame = 0; frame < kWideFramesPerRun; ++frame) {
    SliceJob job = {&table,
                    {WideImage(200).data(), WideImage(30).data()},
                    static_cast<double>(frame + 1) / kWideFramesPerRun,
                    out};
    pool.Run(DissolveSlice, &job, static_cast<std::size_t>(kWideFrame.height),
             static_cast<std::size_t>(kWideFrame.stride));
  }
  return SecondsSince(start) / kWideFramesPerRun;
}

// Rounds of the graph and the sliced kernel in turn, the best of each counting.
int MeasureWideFrames() {
  SlicePool pool;
  ComPtr<IMemAllocator> allocator;
  IMediaSample* sample = nullptr;
  BYTE* out = nullptr;
  ALLOCATOR_PROPERTIES request = {1, static_cast<long>(kWideFrameBytes), 1, 0}, granted = {};
  if (!Check(CMemoryAllocator::Create(&allocator), "creating our allocator") ||
      !Check(allocator->SetProperties(&request, &granted), "sizing our allocator") ||
      !Check(allocator->Commit(), "committing our allocator") ||
      !Check(allocator->GetBuffer(&sample, nullptr, nullptr, 0), "taking a buffer") ||
      !Check(sample->GetPointer(&out), "reading the buffer's address")) {
    return 1;
  }
  double graphBest = -1, kernelBest = -1;
  for (int round = 0; round < kWideRounds; ++round) {
    const double graph = WideFilterSecondsPerFrame();
    const double kernel = SlicedKernelSecondsPerFrame(pool, out);
    if (graph > 0 && (graphBest < 0 || graph < graphBest)) graphBest = graph;
    if (kernelBest < 0 || kernel < kernelBest) kernelBest = kernel;
  }
  sample->Release();
  allocator->Decommit();
  std::printf(
      "\n1920 x 1080 RGB32 dissolve (%zu bytes a frame, %d frames a run, best of %d rounds, the graph and\n"
      "the sliced kernel alone in turn, %d threads)\n",
      kWideFrameBytes, kWideFramesPerRun, kWideRounds, pool.Threads());
  if (graphBest < 0) {
    std::printf("  graph run failed\n");
    return 1;
  }
  std::printf("  %-28s %10.0f frames/s %10.1f us/frame\n", "graph into the Null Renderer", 1.0 / graphBest,
              graphBest * 1e6);
  std::printf("  %-28s %10.0f frames/s %10.1f us/frame\n", "sliced kernel alone", 1.0 / kernelBest,
              kernelBest * 1e6);
  std::printf("  ratio %.2f; goal: graph at 1080p at most %.2fx the sliced kernel alone: %s\n",
              graphBest / kernelBest, kWideGoal, graphBest / kernelBest <= kWideGoal ? "met" : "not met");
  return 0;
}

// Replacing 1080p RGB32 images from two threads while the graph composes flat out,
// against the same call on the idle filter: a replacement copies, then swaps the
// pointers, and waits neither for a frame being composed nor for the other thread's
// copies, so its worst time stays within a few of its idle ones (memory bandwidth
// shared with the composition) rather than queueing behind frames.
constexpr int kReplacementsPerThread = 50;
constexpr int kIdleReplacements = 20;
constexpr double kReplacementGoal = 5.0;

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int MeasureImageReplacement() {
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(nullptr, &result);
  if (!object || !Check(result, "creating the filter")) return 1;
  object->NonDelegatingAddRef();
  auto* filter = static_cast<TransitionFilter*>(object);
  const auto replace = [&](BYTE from, BYTE to) {
    const Clock::time_point start = Clock::now();
    filter->SetImages(WideImage(from).data(), WideImage(to).data());
    return SecondsSince(start);
  };
  std::vector<double> idle, busy[2];
  int status = 1;
  if (Check(filter->SetFrameFormat(kWideWidth, kWideHeight, kWideBitCount), "setting 1080p RGB32")) {
    for (int call = 0; call < kIdleReplacements; ++call) idle.push_back(replace(200, 30));
    filter->SetFrameInterval(kIntervalMs / 1000.0);
    filter->SetDuration(1e6);  // far longer than the replacements take
    molvane::testing::GrabberGraph graph;
    if (Check(graph.Build(filter, molvane::testing::Connection::Direct, molvane::testing::Grabber::LeftOut),
              graph.FailedStep()) &&
        Check(graph.SetClock(nullptr), "removing the clock") &&
        Check(graph.control->Run(), "running the graph")) {
      Sleep(200);  // under way
      std::thread threads[2];
      for (int thread = 0; thread < 2; ++thread) {
        threads[thread] = std::thread([&, thread] {
          for (int call = 0; call < kReplacementsPerThread; ++call)
            busy[thread].push_back(call % 2 ? replace(200, 30) : replace(30, 200));
        });
      }
      for (std::thread& thread : threads) thread.join();
      status = 0;
    }
    graph.Stop();
  }
  object->NonDelegatingRelease();
  if (status != 0) {
    std::printf("\nimage replacement: the graph run failed\n");
    return status;
  }
  std::vector<double> all = busy[0];
  all.insert(all.end(), busy[1].begin(), busy[1].end());
  const double idleMedian = MedianOf(idle), busyMedian = MedianOf(all);
  const double worst = *std::max_element(all.begin(), all.end());
  std::printf(
      "\nSetImages at 1920 x 1080 RGB32 (two %zu-byte copies a call): %d calls on the idle filter, then\n"
      "%d from each of two threads while the graph composes flat out\n",
      kWideFrameBytes, kIdleReplacements, kReplacementsPerThread);
  std::printf("  %-28s median %8.1f ms\n", "idle filter", idleMedian * 1e3);
  std::printf("  %-28s median %8.1f ms, worst %8.1f ms\n", "two threads, graph running", busyMedian * 1e3,
              worst * 1e3);
  std::printf("  ratio worst / idle median %.2f; goal: at most %.1fx: %s\n", worst / idleMedian,
              kReplacementGoal, worst / idleMedian <= kReplacementGoal ? "met" : "not met");
  return 0;
}

// Every kind through the graph, best of kRounds, beside its kernel alone, with the
// process placed as `placement` says; non-zero when a run failed.
int MeasureKinds(const char* placement) {
  std::printf("\n320 x 240 RGB24 into the Null Renderer, %s\n", placement);
  std::printf("%-18s %10s %15s %16s %8s %15s %12s\n", "kind", "frames/s", "graph us/frame", "kernel us/frame",
              "ratio", "above floor us", "above/kernel");
  // A value that is no kind composes nothing: what remains is the cost of the worker
  // loop, the allocator, the delivery and the renderer, the floor under every kind.
  constexpr std::int32_t kNoComposition = -1;
  // [0] the floor, [1 + i] the kind kTransitionKinds[i]; the best of each
  std::vector<double> best(molvane::kTransitionKindCount + 1, -1), kernelBest(best);
  const auto keep = [](double seconds, double& kept) {
    if (seconds > 0 && (kept < 0 || seconds < kept)) kept = seconds;
  };
  for (int round = 0; round < kRounds; ++round) {
    for (std::int32_t i = -1; i < molvane::kTransitionKindCount; ++i) {
      const std::int32_t kind = i < 0 ? kNoComposition : molvane::kTransitionKinds[i].value;
      keep(FilterSecondsPerFrame(kind), best[i + 1]);
      if (i >= 0) keep(KernelSecondsPerFrame(molvane::ComposeRoutineFor(kind)), kernelBest[i + 1]);
    }
  }
  int status = 0;
  const double floor = best[0];
  if (floor < 0) status = 1;
  std::printf("%-18s %10.0f %15.1f %16s %8s %15s %12s\n", "(no composition)", 1.0 / floor, floor * 1e6, "-",
              "-", "-", "-");
  for (std::int32_t i = 0; i < molvane::kTransitionKindCount; ++i) {
    const std::int32_t kind = molvane::kTransitionKinds[i].value;
    const double graph = best[i + 1];
    const double kernel = kernelBest[i + 1];
    if (graph < 0) {
      std::printf("%-18s run failed\n", molvane::TransitionKindName(kind));
      status = 1;
      continue;
    }
    std::printf("%-18s %10.0f %15.1f %16.1f %8.2f %15.1f %12.2f\n", molvane::TransitionKindName(kind),
                1.0 / graph, graph * 1e6, kernel * 1e6, graph / kernel, (graph - floor) * 1e6,
                (graph - floor) / kernel);
    if (kind == molvane::CrossDissolve) {
      std::printf("%-18s goal: ratio at most %.2f: %s\n", "", kOverheadGoal,
                  graph / kernel <= kOverheadGoal ? "met" : "not met");
    }
  }
  return status;
}

// The kernel set the composition ran with, and why; what the processor offers.
void PrintKernelSet() {
  namespace vector = molvane::vector;
  const vector::KernelChoice& choice = vector::SelectedKernelChoice();
  const char* const request = std::getenv(vector::kKernelSetVariable);
  const vector::X86Features features = vector::FeaturesOf(vector::ReadX86Registers());
  std::printf("kernel set: %s (%s=%s; processor and system: AVX2 %s, AVX-512 F+BW %s)\n",
              choice.kernels->name, vector::kKernelSetVariable, request && *request ? request : "(unset)",
              features.avx2 ? "yes" : "no", features.avx512bw ? "yes" : "no");
}

}  // namespace

int main() {
  if (!Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx")) return 1;
  std::printf("graph throughput (%d-bit, %d frames a run, best of %d rounds, no clock, Null Renderer)\n",
              static_cast<int>(sizeof(void*) * 8), kFramesPerRun, kRounds);
  PrintKernelSet();
  int status = MeasureKinds("every core free to use");
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    const DWORD_PTR oneCore = processMask & (~processMask + 1);  // the lowest core allowed
    if (SetProcessAffinityMask(GetCurrentProcess(), oneCore)) {
      if (MeasureKinds("the process pinned to one core") != 0) status = 1;
      SetProcessAffinityMask(GetCurrentProcess(), processMask);
    } else {
      std::printf("\npinning to one core failed: error %lu\n", GetLastError());
    }
  }
  std::printf("allocator of the connections: %s\n", AllocatorSeenText());
  std::printf("\nwhere a frame's time goes: the worker loop of a timed stream (us per frame)\n");
  std::printf("%-18s %10s %11s %10s %10s %10s\n", "kind", "loop", "GetBuffer", "Fill", "Deliver", "rest");
  for (std::int32_t kind : {std::int32_t{-1}, std::int32_t{molvane::CrossDissolve}}) {
    LoopTimes times;
    if (!TimeTheLoop(kind, &times) || times.frames == 0) {
      std::printf("%-18s run failed\n", kind < 0 ? "(no composition)" : molvane::TransitionKindName(kind));
      status = 1;
      continue;
    }
    const double perFrame = 1e6 / times.frames;
    const double rest = times.loop - times.getBuffer - times.fill - times.deliver;
    std::printf("%-18s %10.1f %11.1f %10.1f %10.1f %10.1f\n",
                kind < 0 ? "(no composition)" : molvane::TransitionKindName(kind), times.loop * perFrame,
                times.getBuffer * perFrame, times.fill * perFrame, times.deliver * perFrame, rest * perFrame);
  }
  std::printf("(rest: between the steps, the sample's Release back to the allocator)\n");
  TimePlatformCalls();
  if (MeasureWideFrames() != 0) status = 1;
  if (MeasureImageReplacement() != 0) status = 1;
  CoUninitialize();
  return status;
}
