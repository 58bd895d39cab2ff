// The filter under load, as the hostile clients use it but for longer and all at
// once: a thread cycling a real graph through pause, run and stop while others keep
// changing every setting and seeking; a grabber callback that calls the filter from
// inside the streaming thread while the graph stops; pauses from running beside pin
// seeks, seeks through paused and running graphs, and runs of one frame each, in
// several graphs of one process; graphs let go from another thread or from inside the
// callback. Nothing may crash, hang or leak, and every delivered frame must be a whole
// composition of one image pair (and, where the images stay put, the one its media
// time calls for).
//
// Each case runs a few seconds; MOLVANE_STRESS_SECONDS runs each that long instead.
// A progress watchdog names the thread that stops moving.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "filter_graph.h"
#include "grabber_graph.h"
#include "process_memory.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr int kCycles = 500;
constexpr DWORD kStallMs = 20000;
constexpr DWORD kDefaultCaseMs = 3000;
const BYTE kPairs[][2] = {{0, 250}, {40, 120}, {255, 3}, {90, 90}};

// How long each case runs.
DWORD CaseMs() {
  char value[16] = {};
  if (GetEnvironmentVariableA("MOLVANE_STRESS_SECONDS", value, sizeof value) == 0) return kDefaultCaseMs;
  const long seconds = std::strtol(value, nullptr, 10);
  return seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : kDefaultCaseMs;
}

// Whether MOLVANE_STRESS_SECONDS has asked for long runs.
bool LongRun() { return GetEnvironmentVariableA("MOLVANE_STRESS_SECONDS", nullptr, 0) != 0; }

// How far the process may grow once its allocations have settled, and what it may
// grow beyond that: the stacks of the threads it has gained, Wine's pool's among them.
constexpr SIZE_T kSettledGrowth = 16 * 1024 * 1024;
SIZE_T StacksGainedSince(int threads) {
  const int gained = ThreadCount() - threads;
  return gained > 0 ? static_cast<SIZE_T>(gained) * kCommittedBytesPerThread : 0;
}

// True until the case's time is up.
class Deadline {
 public:
  Deadline() : started_(GetTickCount()), lengthMs_(CaseMs()) {}
  bool Running() const { return GetTickCount() - started_ < lengthMs_; }

 private:
  DWORD started_, lengthMs_;
};

// Every byte a frame of uniform images can hold under any of those kinds and percents.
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

// The frames of a cross-dissolve from 200 to 20 that nothing changes: each must be
// whole and show the percent its media end calls for.
constexpr BYTE kFrom = 200, kTo = 20;
struct ContentChecker {
  explicit ContentChecker(REFERENCE_TIME duration) : duration(duration) {}
  void operator()(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME start = 0, end = 0;
    const long length = sample->GetActualDataLength();
    bool right = sample->GetMediaTime(&start, &end) == S_OK && length == static_cast<long>(kFrameBytes);
    if (right) {
      // Double rounding may put the percent one lower.
      const int percent = static_cast<int>(std::min<REFERENCE_TIME>(100, end * 100 / duration));
      right =
          data[0] == DissolveByte(kFrom, kTo, percent) || data[0] == DissolveByte(kFrom, kTo, percent - 1);
      for (long i = 1; right && i < length; ++i) right = data[i] == data[0];
    }
    frames++;
    if (!right) wrong++;
  }

  const REFERENCE_TIME duration;
  std::atomic<long> frames{0}, wrong{0};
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

// The objects of the module and the memory of the process, before and after a case.
class LeakCheck {
 public:
  LeakCheck() : objects_(CBaseObject::ObjectsActive()) {}
  void WarmedUp() {
    memory_ = ProcessMemory();
    threads_ = ThreadCount();
  }
  // Waits, at most kEventWaitMs, until the module's objects are back to their count.
  void WaitForTheObjects() {
    for (const DWORD started = GetTickCount();
         CBaseObject::ObjectsActive() != objects_ && GetTickCount() - started < kEventWaitMs;)
      Sleep(1);
  }
  // A streaming thread that a release left to end on its own may still be ending.
  void ExpectNothingLeft() {
    WaitForTheObjects();
    EXPECT_EQ(CBaseObject::ObjectsActive(), objects_);
    // Allocations settle after the first cycles; a leak per cycle would grow past this.
    if (memory_) {
      EXPECT_LT(ProcessMemory(), memory_ + kSettledGrowth + StacksGainedSince(threads_));
    }
  }

 private:
  LONG objects_;
  SIZE_T memory_ = 0;
  int threads_ = 0;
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
  // A thread that stops moving is a deadlock: fail loudly, naming it, instead of hanging.
  ProgressWatchdog watchdog(kStallMs, "the stress cycles");
  ProgressWatchdog::Progress& cycling = watchdog.MustMove("the graph's thread");
  ProgressWatchdog::Progress* changer[] = {
      &watchdog.MustMove("the image changer"), &watchdog.MustMove("the timing changer"),
      &watchdog.MustMove("the quality reporter"), &watchdog.MustMove("the pin seeker")};
  watchdog.Start();
  ChangerThreads changers(done);
  changers.Start([&] {
    std::mt19937 random(11);
    for (int i = 0; !done; ++i, ++calls) {
      const auto& pair = kPairs[random() % 4];
      const std::vector<BYTE> from = UniformImage(pair[0]), to = UniformImage(pair[1]);
      changer[0]->Step("SetImages");
      control->SetImages(from.data(), to.data());
      changer[0]->Step("SetTransitionType");
      control->SetTransitionType(kUniformFrameKinds[random() % std::size(kUniformFrameKinds)]);
    }
    changer[0]->Finish();
  });
  changers.Start([&] {
    std::mt19937 random(12);
    for (; !done; ++calls) {
      changer[1]->Step("SetFrameInterval and SetDuration");
      control->SetFrameInterval((1 + random() % 20) / 1000.0);
      control->SetDuration((random() % 200) / 1000.0);
      changer[1]->Step("IMediaPosition puts");
      position->put_CurrentPosition((random() % 100) / 1000.0);
      position->put_StopTime((static_cast<int>(random() % 210) - 10) / 1000.0);
      Sleep(1);  // lets runs get some way before the next move
    }
    changer[1]->Finish();
  });
  changers.Start([&] {
    std::mt19937 random(13);
    for (int i = 0; !done; ++i, ++calls) {
      // Mostly small lateness, which catches up only at the shortest intervals, and
      // now and then a large one that jumps the run ahead.
      const REFERENCE_TIME late = i % 64 == 0 ? 300000 : static_cast<REFERENCE_TIME>(random() % 30000);
      Quality report = {random() % 2 ? Famine : Flood, 1000, late, 0};
      changer[2]->Step("IQualityControl::Notify");
      quality->Notify(source.Get(), report);
      if (i % 16 == 0) Sleep(1);
    }
    changer[2]->Finish();
  });
  changers.Start([&] {
    std::mt19937 random(15);
    for (; !done; ++calls) {
      // Any start and stop, refused ones included, in every state the cycles pass.
      LONGLONG start = static_cast<LONGLONG>(random() % 1200000) - 100000;
      LONGLONG stop = static_cast<LONGLONG>(random() % 2200000);
      changer[3]->Step("IMediaSeeking::SetPositions on the pin");
      seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                            random() % 4 ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
      Sleep(random() % 3);
    }
    changer[3]->Finish();
  });

  const LONG objectsBefore = CBaseObject::ObjectsActive();
  SIZE_T memoryAfterWarmUp = 0;
  int threadsAfterWarmUp = 0;
  std::mt19937 random(14);
  int completed = 0, stopped = 0, cycles = 0;
  // kCycles, or for as long as a long run asks.
  for (const Deadline deadline; cycles < kCycles || (LongRun() && deadline.Running()); ++cycles) {
    const int cycle = cycles;
    if (cycle == 20) {
      memoryAfterWarmUp = ProcessMemory();
      threadsAfterWarmUp = ThreadCount();
    }
    switch (cycle % 3) {
      case 0:  // run from stopped, wait a while for the end, stop from running
        cycling.Step("IMediaControl::Run from stopped");
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        cycling.Step("waiting for the end of the run");
        if (graph.WaitForEnd(random() % 2 ? 300 : 20) == EC_COMPLETE)
          ++completed;
        else
          ++stopped;
        break;
      case 1:  // pause, then stop from paused
        cycling.Step("IMediaControl::Pause from stopped");
        ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
        Sleep(random() % 3);
        ++stopped;
        break;
      case 2:  // pause, run, stop
        cycling.Step("IMediaControl::Pause from stopped");
        ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
        cycling.Step("IMediaControl::Run from paused");
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        Sleep(random() % 10);
        ++stopped;
        break;
    }
    cycling.Step("IMediaControl::Stop");
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop())) << "cycle " << cycle;
  }
  cycling.Step("joining the changers");
  changers.Join();
  cycling.Finish();

  std::printf("stress: %d cycles (%d completed, %d stopped), %ld setter calls, %ld frames\n", cycles,
              completed, stopped, calls.load(), checker.frames.load());
  EXPECT_GT(checker.frames.load(), 0);
  EXPECT_GT(completed, 0);
  EXPECT_EQ(checker.broken.load(), 0);
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
  // Allocations settle after the first cycles; a leak per cycle would grow past this.
  // Over thousands of cycles Wine's own pool gains threads, whose stacks are allowed.
  if (!LongRun()) {
    EXPECT_LT(ProcessMemory(), memoryAfterWarmUp + 16 * 1024 * 1024);
  }
  EXPECT_LT(ProcessMemory(), memoryAfterWarmUp + kSettledGrowth + StacksGainedSince(threadsAfterWarmUp));
}

// The grabber callback calls into the filter on the streaming thread, a different
// call for each frame, while the graph's thread keeps stopping the graph under it;
// now and then the callback stops the filter itself.
TEST(StressGraphs, CallsFromInsideTheStreamingThreadWhileTheGraphStops) {
  ComApartment apartment;
  LeakCheck leaks;
  ProgressWatchdog watchdog(kStallMs, "calls from inside the streaming thread");
  ProgressWatchdog::Progress& cycling = watchdog.MustMove("the graph's thread");
  ProgressWatchdog::Progress& streaming = watchdog.Observe("the streaming thread");
  FrameChecker checker;
  std::atomic<long> calls{0}, misanswered{0};
  {
    FilterGraph each;
    ASSERT_NO_FATAL_FAILURE(each.Make(kPairs[0][0], kPairs[0][1], false));
    ComPtr<ITransitionFormat> format;
    ComPtr<IPin> pin;
    ASSERT_EQ(each.source->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(each.pinSeeking->QueryInterface(IID_IPin, &pin), S_OK);
    ASSERT_EQ(each.control->SetFrameInterval(0.005), S_OK);
    ASSERT_EQ(each.control->SetDuration(0.2), S_OK);
    std::vector<std::vector<BYTE>> images;
    for (const auto& pair : kPairs) {
      images.push_back(UniformImage(pair[0]));
      images.push_back(UniformImage(pair[1]));
    }
    // Each call with the answers it may give: the filter may be running, paused or
    // on its way to stopped while the callback runs.
    using Call = std::function<bool()>;
    const auto answers = [](HRESULT got, std::initializer_list<HRESULT> allowed) {
      for (HRESULT one : allowed)
        if (got == one) return true;
      return false;
    };
    std::mt19937 random(21);
    const std::pair<const char*, Call> inside[] = {
        {"SetDuration", [&] { return each.control->SetDuration((10 + random() % 200) / 1000.0) == S_OK; }},
        {"SetFrameInterval",
         [&] { return each.control->SetFrameInterval((1 + random() % 20) / 1000.0) == S_OK; }},
        {"SetTransitionType",
         [&] { return each.control->SetTransitionType(static_cast<LONG>(random() % 4)) == S_OK; }},
        {"SetImages",
         [&] {
           const size_t pair = random() % 4;
           return each.control->SetImages(images[2 * pair].data(), images[2 * pair + 1].data()) == S_OK;
         }},
        {"SetFrameFormat",
         [&] {
           return answers(format->SetFrameFormat(320, 240, 24), {VFW_E_NOT_STOPPED, VFW_E_ALREADY_CONNECTED});
         }},
        {"IMediaPosition",
         [&] {
           REFTIME seconds = 0;
           return each.position->put_StopTime(0.3) == S_OK && each.position->get_Duration(&seconds) == S_OK;
         }},
        {"IMediaSeeking getters",
         [&] {
           LONGLONG current = 0, stop = 0;
           return each.pinSeeking->GetPositions(&current, &stop) == S_OK &&
                  answers(each.pinSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), {VFW_E_WRONG_STATE, S_OK});
         }},
        {"SetPositions",
         [&] {
           LONGLONG start = 0;
           return each.pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                AM_SEEKING_NoPositioning) == VFW_E_WRONG_STATE;
         }},
        {"FindPin",
         [&] {
           ComPtr<IPin> found;
           return each.source->FindPin(L"1", &found) == S_OK && found.Get() == pin.Get();
         }},
        {"EnumPins",
         [&] {
           ComPtr<IEnumPins> pins;
           ComPtr<IPin> found;
           return each.source->EnumPins(&pins) == S_OK && pins->Next(1, &found, nullptr) == S_OK;
         }},
        {"ConnectedTo",
         [&] {
           ComPtr<IPin> peer;
           return pin->ConnectedTo(&peer) == S_OK;
         }},
        {"ConnectionMediaType",
         [&] {
           AM_MEDIA_TYPE type = {};
           const HRESULT copied = pin->ConnectionMediaType(&type);
           FreeMediaType(type);
           return copied == S_OK;
         }},
        {"GetState and QueryFilterInfo",
         [&] {
           FILTER_STATE state;
           FILTER_INFO info = {};
           const bool answered =
               each.source->GetState(0, &state) == S_OK && each.source->QueryFilterInfo(&info) == S_OK;
           if (info.pGraph) info.pGraph->Release();
           return answered;
         }},
        {"IBaseFilter::Stop", [&] { return random() % 8 != 0 || each.source->Stop() == S_OK; }},
    };
    size_t next = 0;
    each.inspect = [&](IMediaSample* sample) {
      checker(sample);
      const auto& call = inside[next++ % (sizeof inside / sizeof inside[0])];
      streaming.Step(call.first);
      ++calls;
      if (!call.second()) ++misanswered;
      streaming.Step("delivering");
    };
    watchdog.Start();
    std::mt19937 pacing(22);
    int cycles = 0;
    for (const Deadline deadline; deadline.Running(); ++cycles) {
      if (cycles == 20) leaks.WarmedUp();
      cycling.Step("IMediaControl::Run");
      ASSERT_TRUE(SUCCEEDED(each.graph.control->Run()));
      cycling.Step("running");
      Sleep(pacing() % 20);
      if (pacing() % 3 == 0) {
        cycling.Step("IMediaControl::Pause from running");
        ASSERT_TRUE(SUCCEEDED(each.graph.control->Pause()));
      }
      cycling.Step("IMediaControl::Stop");
      ASSERT_EQ(each.graph.control->Stop(), S_OK) << "cycle " << cycles;
    }
    cycling.Step("releasing the graph");
    std::printf("stress: %d cycles, %ld calls inside the callback, %ld frames\n", cycles, calls.load(),
                checker.frames.load());
  }
  cycling.Finish();
  EXPECT_GT(calls.load(), 0);
  EXPECT_EQ(misanswered.load(), 0);
  EXPECT_EQ(checker.broken.load(), 0);
  leaks.ExpectNothingLeft();
}

// Several graphs whose streams end every few milliseconds, each with a thread that
// pauses and runs it and a thread that seeks its pin, now and then through the graph.
TEST(StressGraphs, PausesFromRunningBesideSeeksInSeveralGraphs) {
  ComApartment apartment;
  LeakCheck leaks;
  constexpr int kGraphs = 3;
  constexpr REFERENCE_TIME kDuration = 200000;  // 20 ms
  ProgressWatchdog watchdog(kStallMs, "pauses from running beside seeks");
  const char* const names[kGraphs][2] = {{"the first graph's thread", "the first seeking thread"},
                                         {"the second graph's thread", "the second seeking thread"},
                                         {"the third graph's thread", "the third seeking thread"}};
  std::vector<std::unique_ptr<ContentChecker>> checkers;
  std::atomic<long> seeks{0}, cycles{0};
  {
    FilterGraph graphs[kGraphs];
    ProgressWatchdog::Progress* controllers[kGraphs];
    ProgressWatchdog::Progress* seekers[kGraphs];
    for (int n = 0; n < kGraphs; ++n) {
      checkers.push_back(std::make_unique<ContentChecker>(kDuration));
      graphs[n].inspect = std::ref(*checkers[n]);
      ASSERT_NO_FATAL_FAILURE(graphs[n].Make(kFrom, kTo, false));
      ASSERT_EQ(graphs[n].control->SetDuration(0.02), S_OK);
      ASSERT_EQ(graphs[n].control->SetFrameInterval(0.005), S_OK);
      controllers[n] = &watchdog.MustMove(names[n][0]);
      seekers[n] = &watchdog.MustMove(names[n][1]);
    }
    watchdog.Start();
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int n = 0; n < kGraphs; ++n) {
      FilterGraph* const each = &graphs[n];
      ASSERT_TRUE(SUCCEEDED(each->graph.control->Run()));
      threads.emplace_back([&, each, n] {
        ComApartment seeking;
        std::mt19937 random(static_cast<unsigned>(30 + n));
        while (!done) {
          LONGLONG start = static_cast<LONGLONG>(random() % 4) * 50000;
          IMediaSeeking* through = random() % 8 ? each->pinSeeking.Get() : each->graphSeeking.Get();
          seekers[n]->Step(through == each->pinSeeking.Get()
                               ? "IMediaSeeking::SetPositions on the pin"
                               : "IMediaSeeking::SetPositions through the graph");
          if (SUCCEEDED(through->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                              AM_SEEKING_NoPositioning)))
            ++seeks;
        }
        seekers[n]->Finish();
      });
      threads.emplace_back([&, each, n] {
        ComApartment controlling;
        std::mt19937 random(static_cast<unsigned>(40 + n));
        for (const Deadline deadline; deadline.Running(); ++cycles) {
          if (n == 0 && cycles == 50) leaks.WarmedUp();
          controllers[n]->Step("IMediaControl::Pause from running");
          EXPECT_TRUE(SUCCEEDED(each->graph.control->Pause()));
          controllers[n]->Step("IMediaControl::Run from paused");
          EXPECT_TRUE(SUCCEEDED(each->graph.control->Run()));
          if (random() % 64 == 0) {
            controllers[n]->Step("IMediaControl::Stop and Run");
            EXPECT_EQ(each->graph.control->Stop(), S_OK);
            EXPECT_TRUE(SUCCEEDED(each->graph.control->Run()));
          }
        }
        controllers[n]->Step("waiting for the other threads");
      });
    }
    for (int n = 0; n < kGraphs; ++n) threads[2 * n + 1].join();
    done = true;
    for (int n = 0; n < kGraphs; ++n) threads[2 * n].join();
    for (int n = 0; n < kGraphs; ++n) {
      controllers[n]->Step("IMediaControl::Stop and the release");
      graphs[n].graph.Release();
      controllers[n]->Finish();
    }
  }
  long frames = 0;
  for (const auto& checker : checkers) {
    frames += checker->frames;
    EXPECT_GT(checker->frames.load(), 0);
    EXPECT_EQ(checker->wrong.load(), 0);
  }
  std::printf("stress: %ld pause-run cycles, %ld seeks, %ld frames in %d graphs\n", cycles.load(),
              seeks.load(), frames, kGraphs);
  EXPECT_GT(seeks.load(), 0);
  leaks.ExpectNothingLeft();
}

// Two graphs with the process's clock, each on a thread of its own: paused, sought
// through the graph (the paused renderer keeps its buffer), run, sought again while
// running, stopped. Every seek shows the frame sought.
TEST(StressGraphs, SeeksThroughPausedAndRunningGraphsInTwoGraphs) {
  ComApartment apartment;
  LeakCheck leaks;
  constexpr REFERENCE_TIME kDuration = 20000000;  // 2 s
  ProgressWatchdog watchdog(kStallMs, "seeks through paused and running graphs");
  ProgressWatchdog::Progress* progress[] = {&watchdog.MustMove("the first graph's thread"),
                                            &watchdog.MustMove("the second graph's thread")};
  ContentChecker checkers[] = {ContentChecker(kDuration), ContentChecker(kDuration)};
  std::atomic<long> seeks{0}, missed{0}, cycles{0};
  {
    FilterGraph graphs[2];
    for (int n = 0; n < 2; ++n) {
      graphs[n].inspect = std::ref(checkers[n]);
      ASSERT_NO_FATAL_FAILURE(graphs[n].Make(kFrom, kTo, true));
      ASSERT_EQ(graphs[n].control->SetDuration(2.0), S_OK);
    }
    watchdog.Start();
    std::vector<std::thread> threads;
    for (int n = 0; n < 2; ++n) {
      threads.emplace_back([&, n] {
        ComApartment playing;
        FilterGraph& each = graphs[n];
        std::mt19937 random(static_cast<unsigned>(50 + n));
        const auto seekTo = [&](LONGLONG start, const char* step) {
          progress[n]->Step(step);
          EXPECT_EQ(each.graphSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                    AM_SEEKING_NoPositioning),
                    S_OK);
          ++seeks;
          return start;
        };
        for (const Deadline deadline; deadline.Running(); ++cycles) {
          if (n == 0 && cycles == 10) leaks.WarmedUp();
          progress[n]->Step("IMediaControl::Pause from stopped");
          const size_t before = each.frames;
          EXPECT_TRUE(SUCCEEDED(each.graph.control->Pause()));
          progress[n]->Step("waiting for the paused frame");
          if (!each.WaitForFrameAt(before, 0, kEventWaitMs)) ++missed;
          for (int seek = 0; seek < 3; ++seek) {
            const long segments = each.segments;
            const LONGLONG start = seekTo(static_cast<LONGLONG>(1 + random() % 15) * 1000000,
                                          "IMediaSeeking::SetPositions through the paused graph");
            progress[n]->Step("waiting for the frame sought");
            if (!each.WaitForSegmentAt(segments, start, kEventWaitMs)) ++missed;
          }
          progress[n]->Step("IMediaControl::Run from paused");
          EXPECT_TRUE(SUCCEEDED(each.graph.control->Run()));
          Sleep(random() % 60);
          const long segments = each.segments;
          const LONGLONG start = seekTo(static_cast<LONGLONG>(random() % 15) * 1000000,
                                        "IMediaSeeking::SetPositions through the running graph");
          progress[n]->Step("waiting for the frame sought while running");
          if (!each.WaitForSegmentAt(segments, start, kEventWaitMs)) ++missed;
          progress[n]->Step("IMediaControl::Stop from running");
          EXPECT_EQ(each.graph.control->Stop(), S_OK);
        }
        progress[n]->Finish();
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::printf("stress: %ld cycles, %ld seeks through the graphs, %ld frames\n", cycles.load(), seeks.load(),
              checkers[0].frames + checkers[1].frames);
  EXPECT_GT(seeks.load(), 0);
  EXPECT_EQ(missed.load(), 0);
  for (const ContentChecker& checker : checkers) EXPECT_EQ(checker.wrong.load(), 0);
  leaks.ExpectNothingLeft();
}

// Graphs that each show one frame a run, as a contact sheet is made: paused, sought
// to a single frame, run, and stopped once the graph reports the run complete. The
// paused renderer lets the frame go as it starts running, and the end of stream comes
// right behind it; every run must still end with the graph's completion, and show
// the frame sought.
TEST(StressGraphs, OneFrameRunsEachEndWithTheGraphsCompletion) {
  ComApartment apartment;
  LeakCheck leaks;
  constexpr int kGraphs = 4;
  constexpr int kFrames = 25;
  constexpr REFERENCE_TIME kInterval = 400000;  // 40 ms
  ProgressWatchdog watchdog(kStallMs, "one-frame runs");
  const char* const names[kGraphs] = {"the first graph's thread", "the second graph's thread",
                                      "the third graph's thread", "the fourth graph's thread"};
  std::atomic<long> runs{0}, incomplete{0}, missed{0};
  {
    FilterGraph graphs[kGraphs];
    ProgressWatchdog::Progress* progress[kGraphs];
    for (int n = 0; n < kGraphs; ++n) {
      ASSERT_NO_FATAL_FAILURE(graphs[n].Make(kFrom, kTo, false));
      ASSERT_EQ(graphs[n].control->SetDuration(kFrames * kInterval / 1e7), S_OK);
      ASSERT_EQ(graphs[n].control->SetFrameInterval(kInterval / 1e7), S_OK);
      progress[n] = &watchdog.MustMove(names[n]);
    }
    watchdog.Start();
    std::vector<std::thread> threads;
    for (int n = 0; n < kGraphs; ++n) {
      threads.emplace_back([&, n] {
        ComApartment playing;
        FilterGraph& each = graphs[n];
        std::mt19937 random(static_cast<unsigned>(70 + n));
        for (const Deadline deadline; deadline.Running(); ++runs) {
          if (n == 0 && runs == 50) leaks.WarmedUp();
          progress[n]->Step("IMediaControl::Pause from stopped");
          EXPECT_TRUE(SUCCEEDED(each.graph.control->Pause()));
          LONGLONG frame = static_cast<LONGLONG>(random() % kFrames) * kInterval, end = frame;
          const long segments = each.segments;
          progress[n]->Step("IMediaSeeking::SetPositions to one frame through the paused graph");
          EXPECT_EQ(each.graphSeeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, &end,
                                                    AM_SEEKING_AbsolutePositioning),
                    S_OK);
          progress[n]->Step("IMediaControl::Run from paused");
          EXPECT_TRUE(SUCCEEDED(each.graph.control->Run()));
          progress[n]->Step("waiting for the graph's completion");
          if (WaitForGraphEvent(each.graph.events.Get(), kEndEvents, kEventWaitMs) != EC_COMPLETE)
            ++incomplete;
          if (!each.WaitForSegmentAt(segments, frame, 0)) ++missed;
          progress[n]->Step("IMediaControl::Stop from running");
          EXPECT_EQ(each.graph.control->Stop(), S_OK);
        }
        progress[n]->Finish();
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::printf("stress: %ld one-frame runs in %d graphs\n", runs.load(), kGraphs);
  EXPECT_GT(runs.load(), 0);
  EXPECT_EQ(incomplete.load(), 0);
  EXPECT_EQ(missed.load(), 0);
  leaks.ExpectNothingLeft();
}

// Graphs built, run, and let go while running: from a thread of their own, or from
// inside their grabber callback (the filter's last reference then goes on its own
// streaming thread). Everything they made is gone once their threads have ended.
TEST(StressGraphs, GraphsReleasedFromAnotherThreadOrInsideTheCallback) {
  ComApartment apartment;
  LeakCheck leaks;
  ProgressWatchdog watchdog(kStallMs, "graphs released while running");
  ProgressWatchdog::Progress& building = watchdog.MustMove("the building thread");
  ProgressWatchdog::Progress& releasing = watchdog.MustMove("the releasing thread");
  watchdog.Start();
  FrameChecker checker;
  int inside = 0, beside = 0;
  for (const Deadline deadline; deadline.Running();) {
    if (inside + beside == 20) leaks.WarmedUp();
    // The recorder lives in the graph object, which outlives the graph it serves.
    auto graph = std::make_unique<GrabberGraph>();
    std::atomic<IGraphBuilder*> handedOver{nullptr};
    std::atomic<size_t> frames{0};
    HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    graph->recorder.VisitInstead([&](IMediaSample* sample) {
      checker(sample);
      ++frames;
      if (IGraphBuilder* last = handedOver.exchange(nullptr)) {
        last->Release();
        SetEvent(released);
      }
    });
    building.Step("building a graph");
    {
      HRESULT result = S_OK;
      CUnknown* object = CreateTransitionFilter(nullptr, &result);
      ASSERT_EQ(result, S_OK);
      ComPtr<IBaseFilter> source;
      ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, &source), S_OK);
      ComPtr<ITransitionControl> control;
      ASSERT_EQ(source->QueryInterface(IID_ITransitionControl, &control), S_OK);
      const std::vector<BYTE> from = UniformImage(kPairs[2][0]), to = UniformImage(kPairs[2][1]);
      ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
      ASSERT_EQ(control->SetDuration(1000.0), S_OK);
      ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
      ASSERT_EQ(graph->Build(source.Get()), S_OK) << graph->FailedStep();
      graph->RemoveClock();
    }
    building.Step("IMediaControl::Run");
    ASSERT_TRUE(SUCCEEDED(graph->control->Run()));
    building.Step("waiting for frames");
    for (const DWORD started = GetTickCount(); frames < 3 && GetTickCount() - started < kEventWaitMs;)
      Sleep(1);
    if ((inside + beside) % 2 == 0) {
      building.Step("handing the graph to the callback");
      handedOver = graph->HandOver();
      building.Step("waiting for the callback to release the graph");
      EXPECT_EQ(WaitForSingleObject(released, kEventWaitMs), WAIT_OBJECT_0);
      ++inside;
    } else {
      IGraphBuilder* last = graph->HandOver();
      building.Step("waiting for the releasing thread");
      std::thread([&, last] {
        ComApartment other;
        releasing.Step("releasing a running graph");
        last->Release();
        releasing.Step("idle");
      }).join();
      ++beside;
    }
    CloseHandle(released);
    // The callback may still be on its way out of the graph's last frame.
    building.Step("waiting for the filter's streaming thread to end");
    leaks.WaitForTheObjects();
  }
  building.Finish();
  releasing.Finish();
  std::printf("stress: %d graphs released inside the callback, %d from another thread, %ld frames\n", inside,
              beside, checker.frames.load());
  EXPECT_GT(inside, 0);
  EXPECT_GT(beside, 0);
  EXPECT_EQ(checker.broken.load(), 0);
  leaks.ExpectNothingLeft();
}

}  // namespace
}  // namespace molvane::testing
