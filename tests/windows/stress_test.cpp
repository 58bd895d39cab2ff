// The filter under load: one thread cycles a real graph through pause, run and
// stop while four others keep changing every setting the filter has and seeking.
// Nothing may crash, deadlock or leak, and every delivered frame must be a whole
// composition of one image pair.
#include <windows.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "grabber_graph.h"
#include "process_memory.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr int kCycles = 500;
constexpr DWORD kDeadlineMs = 120000;
const BYTE kPairs[][2] = {{0, 250}, {40, 120}, {255, 3}, {90, 90}};

// Every byte a frame of uniform images can hold under any kind and percent.
std::vector<bool> PossibleBytes() {
  std::vector<bool> possible(256, false);
  possible[0] = true;
  for (const auto& pair : kPairs) {
    for (int percent = 0; percent <= 100; ++percent) {
      possible[DissolveByte(pair[0], pair[1], percent)] = true;
      possible[pair[0] * percent / 100] = true;
      possible[pair[1] * percent / 100] = true;
    }
  }
  return possible;
}

// Checks every frame as it passes, so the test keeps no copies.
struct FrameChecker {
  void operator()(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    bool whole = length == static_cast<long>(kFrameBytes) && possible[data[0]];
    for (long i = 1; whole && i < length; ++i) whole = data[i] == data[0];
    frames++;
    if (!whole) broken++;
  }

  const std::vector<bool> possible = PossibleBytes();
  std::atomic<long> frames{0}, broken{0};
};

// Ends the changers' loops and joins them when it goes out of scope, so a failed
// assertion's early return reports instead of destroying joinable threads.
class ChangerThreads {
 public:
  explicit ChangerThreads(std::atomic<bool>& done) : done_(done) {}
  ~ChangerThreads() { Join(); }
  template <typename Loop>
  void Start(Loop loop) {
    threads_.emplace_back(loop);
  }
  void Join() {
    done_ = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::atomic<bool>& done_;
  std::vector<std::thread> threads_;
};

class Stress : public StreamTest {};

TEST_F(Stress, CyclesWhileEverySettingChanges) {
  ComPtr<ITransitionControl> control;
  ComPtr<IMediaPosition> position;
  ComPtr<IBaseFilter> source;
  ComPtr<IQualityControl> quality;
  ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &position), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
  ASSERT_EQ(stream_->QueryInterface(IID_IQualityControl, &quality), S_OK);
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(stream_->QueryInterface(IID_IMediaSeeking, &seeking), S_OK);
  const std::vector<BYTE> first = UniformImage(kPairs[0][0]), second = UniformImage(kPairs[0][1]);
  control->SetImages(first.data(), second.data());
  control->SetFrameInterval(0.005);
  control->SetDuration(0.05);

  FrameChecker checker;  // outlives the graph, which may still be running after a failed assertion
  GrabberGraph graph;
  graph.recorder.VisitInstead(std::ref(checker));
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();

  std::atomic<bool> done{false};
  std::atomic<long> calls{0};
  // Far too long is a deadlock: fail loudly instead of hanging.
  Watchdog watchdog(kDeadlineMs, "the stress cycles");
  ChangerThreads changers(done);
  changers.Start([&] {
    std::mt19937 random(11);
    for (int i = 0; !done; ++i, ++calls) {
      const auto& pair = kPairs[random() % 4];
      const std::vector<BYTE> from = UniformImage(pair[0]), to = UniformImage(pair[1]);
      control->SetImages(from.data(), to.data());
      control->SetTransitionType(kTransitionKinds[random() % kTransitionKindCount].value);
    }
  });
  changers.Start([&] {
    std::mt19937 random(12);
    for (; !done; ++calls) {
      control->SetFrameInterval((1 + random() % 20) / 1000.0);
      control->SetDuration((random() % 200) / 1000.0);
      position->put_CurrentPosition((random() % 100) / 1000.0);
      position->put_StopTime((static_cast<int>(random() % 210) - 10) / 1000.0);
      Sleep(1);  // lets runs get some way before the next move
    }
  });
  changers.Start([&] {
    std::mt19937 random(13);
    for (int i = 0; !done; ++i, ++calls) {
      // Mostly small lateness, which catches up only at the shortest intervals, and
      // now and then a large one that jumps the run ahead.
      const REFERENCE_TIME late = i % 64 == 0 ? 300000 : static_cast<REFERENCE_TIME>(random() % 30000);
      Quality report = {random() % 2 ? Famine : Flood, 1000, late, 0};
      quality->Notify(source.Get(), report);
      if (i % 16 == 0) Sleep(1);
    }
  });
  changers.Start([&] {
    std::mt19937 random(15);
    for (; !done; ++calls) {
      // Any start and stop, refused ones included, in every state the cycles pass.
      LONGLONG start = static_cast<LONGLONG>(random() % 1200000) - 100000;
      LONGLONG stop = static_cast<LONGLONG>(random() % 2200000);
      seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                            random() % 4 ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
      Sleep(random() % 3);
    }
  });

  const LONG objectsBefore = CBaseObject::ObjectsActive();
  SIZE_T memoryAfterWarmUp = 0;
  std::mt19937 random(14);
  int completed = 0, stopped = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    if (cycle == 20) memoryAfterWarmUp = ProcessMemory();
    switch (cycle % 3) {
      case 0:  // run from stopped, wait a while for the end, stop from running
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        if (graph.WaitForEnd(random() % 2 ? 300 : 20) == EC_COMPLETE)
          ++completed;
        else
          ++stopped;
        break;
      case 1:  // pause, then stop from paused
        ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
        Sleep(random() % 3);
        ++stopped;
        break;
      case 2:  // pause, run, stop
        ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        Sleep(random() % 10);
        ++stopped;
        break;
    }
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop())) << "cycle " << cycle;
  }
  changers.Join();

  std::printf("stress: %d cycles (%d completed, %d stopped), %ld setter calls, %ld frames\n", kCycles,
              completed, stopped, calls.load(), checker.frames.load());
  EXPECT_GT(checker.frames.load(), 0);
  EXPECT_GT(completed, 0);
  EXPECT_EQ(checker.broken.load(), 0);
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
  // Allocations settle after the first cycles; a leak per cycle would grow past this.
  EXPECT_LT(ProcessMemory(), memoryAfterWarmUp + 16 * 1024 * 1024);
}

}  // namespace
}  // namespace molvane::testing
