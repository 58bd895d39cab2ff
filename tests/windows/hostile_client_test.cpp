// Clients that call the filter from the worst thread at the worst moment, as
// applications do: a Sample Grabber callback that reads and changes settings while
// the graph stops, or stops or releases the graph itself; a thread that seeks the
// pin while the graph pauses at the end of the stream. Each moment is made to come
// every time; the stress test meets them by chance, many times over. Every call must
// return; every wait here has a watchdog that names the thread that did not come back.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "grabber_graph.h"
#include "position.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr DWORD kCallLimitMs = 15000;  // far beyond any call that returns at all
constexpr DWORD kStallMs = 15000;
// How long the callback waits before its call: by then the graph's thread is deep
// in its Stop, waiting for the streaming thread.
constexpr DWORD kCallDelayMs = 100;

// A manual-reset event that closes itself.
class Signal {
 public:
  Signal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Signal() { CloseHandle(event_); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void Set() { SetEvent(event_); }
  bool Wait(DWORD timeoutMs) { return WaitForSingleObject(event_, timeoutMs) == WAIT_OBJECT_0; }
  // Waits as long as it takes, under a watchdog that names `who`.
  void WaitWatched(const std::string& who) {
    Watchdog watchdog(kCallLimitMs, who.c_str());
    WaitForSingleObject(event_, INFINITE);
  }

 private:
  HANDLE event_;
};

// A filter in the graph only to tell when the graph's Pause holds its lock: one
// unconnected input pin and IMediaPosition make the graph count it as a renderer, and
// the graph enumerates its pins twice as it pauses (to order its filters, then, with
// its lock held, to count its renderers). `hook` runs at each enumeration.
class MarkerFilter : public CBaseFilter {
 public:
  MarkerFilter() : CBaseFilter(TEXT("Marker"), nullptr, &lock_, GUID_NULL), position_(GetOwner(), &lock_) {
    HRESULT result = S_OK;
    pin_ = new MarkerPin(this, &lock_, &result);
  }
  ~MarkerFilter() override { delete pin_; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IMediaPosition) return position_.NonDelegatingQueryInterface(iid, object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override {
    if (hook) hook();
    return CBaseFilter::EnumPins(pins);
  }
  std::function<void()> hook;  // set before the filter joins a graph

 private:
  class MarkerPin : public CBasePin {
   public:
    MarkerPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
        : CBasePin(TEXT("Marker input"), filter, lock, result, L"In", PINDIR_INPUT) {}
    HRESULT CheckMediaType(const CMediaType*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
  };
  class MarkerPosition : public CSourcePosition {
   public:
    MarkerPosition(LPUNKNOWN owner, CCritSec* lock) : CSourcePosition(nullptr, owner, nullptr, lock) {}
    HRESULT ChangeStart() override { return S_OK; }
    HRESULT ChangeStop() override { return S_OK; }
    HRESULT ChangeRate() override { return S_OK; }
  };

  CCritSec lock_;
  MarkerPin* pin_ = nullptr;
  MarkerPosition position_;
};

class HostileClient : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionStyle, &style), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &position), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    ASSERT_EQ(stream_->QueryInterface(IID_IPin, &pin), S_OK);
    ASSERT_EQ(stream_->QueryInterface(IID_IMediaSeeking, &pinSeeking), S_OK);
    ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  }
  void TearDown() override {
    {
      Watchdog watchdog(kCallLimitMs, "the test's thread, stopping the graph at the end of the test");
      graph.Stop();
    }
    StreamTest::TearDown();
  }
  // The graph, unclocked: frames go through as fast as they are made.
  void BuildGraph() {
    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    graph.RemoveClock();
  }
  bool WaitForSamples(size_t count) {
    const DWORD started = GetTickCount();
    while (samples < count) {
      if (GetTickCount() - started > kEventWaitMs) return false;
      Sleep(2);
    }
    return true;
  }

 public:  // what the table of calls below reaches
  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(20);
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<ITransitionStyle> style;
  ComPtr<IMediaPosition> position;
  ComPtr<IBaseFilter> source;
  ComPtr<IPin> pin;
  ComPtr<IMediaSeeking> pinSeeking;
  std::atomic<size_t> samples{0};
  GrabberGraph graph;  // last: goes first, while the interfaces above still hold the filter
};

// One call an application makes from inside its grabber callback, and its answer
// while the graph is stopping (the filter still runs until its worker has ended).
struct StreamingCall {
  const char* name;
  HRESULT expected;
  std::function<HRESULT(HostileClient&)> call;
};

void PrintTo(const StreamingCall& call, std::ostream* out) { *out << call.name; }

const StreamingCall kStreamingCalls[] = {
    {"SetDuration", S_OK, [](HostileClient& t) { return t.control->SetDuration(2.0); }},
    {"SetFrameInterval", S_OK, [](HostileClient& t) { return t.control->SetFrameInterval(0.01); }},
    {"SetTransitionType", S_OK, [](HostileClient& t) { return t.control->SetTransitionType(Cut); }},
    {"SetImages", S_OK, [](HostileClient& t) { return t.control->SetImages(t.to.data(), t.from.data()); }},
    {"SetFrameIntervalTime", S_OK, [](HostileClient& t) { return t.format->SetFrameIntervalTime(100000); }},
    {"SetSmoothBlend", S_OK, [](HostileClient& t) { return t.format->SetSmoothBlend(TRUE); }},
    {"SetEasing", S_OK, [](HostileClient& t) { return t.style->SetEasing(MOLVANE_EASING_IN_OUT); }},
    {"SetEdgeSoftness", S_OK, [](HostileClient& t) { return t.style->SetEdgeSoftness(250); }},
    {"GetStyle", S_OK,
     [](HostileClient& t) {
       LONG curve, thousandths;
       return t.style->GetStyle(&curve, &thousandths);
     }},
    {"SetFrameFormat", VFW_E_NOT_STOPPED,
     [](HostileClient& t) { return t.format->SetFrameFormat(320, 240, 24); }},
    {"GetFrameFormat", S_OK,
     [](HostileClient& t) {
       LONG width, height, stride, bytes;
       WORD bits;
       return t.format->GetFrameFormat(&width, &height, &bits, &stride, &bytes);
     }},
    {"put_CurrentPosition", S_OK, [](HostileClient& t) { return t.position->put_CurrentPosition(0.5); }},
    {"put_StopTime", S_OK, [](HostileClient& t) { return t.position->put_StopTime(3.0); }},
    {"get_Duration", S_OK,
     [](HostileClient& t) {
       REFTIME seconds;
       return t.position->get_Duration(&seconds);
     }},
    {"get_StopTime", S_OK,
     [](HostileClient& t) {
       REFTIME seconds;
       return t.position->get_StopTime(&seconds);
     }},
    {"put_Rate", E_NOTIMPL, [](HostileClient& t) { return t.position->put_Rate(1.0); }},
    {"SetTimeFormat", VFW_E_WRONG_STATE,
     [](HostileClient& t) { return t.pinSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); }},
    {"GetPositions", S_OK,
     [](HostileClient& t) {
       LONGLONG current, stop;
       return t.pinSeeking->GetPositions(&current, &stop);
     }},
    {"FindPin", S_OK,
     [](HostileClient& t) {
       ComPtr<IPin> found;
       return t.source->FindPin(L"1", &found);
     }},
    {"EnumPins", S_OK,
     [](HostileClient& t) {
       ComPtr<IEnumPins> pins;
       ComPtr<IPin> found;
       const HRESULT listed = t.source->EnumPins(&pins);
       return FAILED(listed) ? listed : pins->Next(1, &found, nullptr);
     }},
    {"ConnectedTo", S_OK,
     [](HostileClient& t) {
       ComPtr<IPin> peer;
       return t.pin->ConnectedTo(&peer);
     }},
    {"ConnectionMediaType", S_OK,
     [](HostileClient& t) {
       AM_MEDIA_TYPE type = {};
       const HRESULT copied = t.pin->ConnectionMediaType(&type);
       FreeMediaType(type);
       return copied;
     }},
    {"QueryId", S_OK,
     [](HostileClient& t) {
       LPWSTR id = nullptr;
       const HRESULT queried = t.pin->QueryId(&id);
       CoTaskMemFree(id);
       return queried;
     }},
    {"EnumMediaTypes", S_OK,
     [](HostileClient& t) {
       ComPtr<IEnumMediaTypes> types;
       const HRESULT listed = t.pin->EnumMediaTypes(&types);
       if (FAILED(listed)) return listed;
       AM_MEDIA_TYPE* type = nullptr;
       const HRESULT next = types->Next(1, &type, nullptr);
       DeleteMediaType(type);
       return next;
     }},
    {"GetState", S_OK,
     [](HostileClient& t) {
       FILTER_STATE state;
       return t.source->GetState(0, &state);
     }},
    {"QueryFilterInfo", S_OK,
     [](HostileClient& t) {
       FILTER_INFO info = {};
       const HRESULT queried = t.source->QueryFilterInfo(&info);
       if (info.pGraph) info.pGraph->Release();
       return queried;
     }},
    {"GetSyncSource", S_OK,
     [](HostileClient& t) {
       ComPtr<IReferenceClock> clock;
       return t.source->GetSyncSource(&clock);
     }},
    // Last: a seek, which on any other thread waits for a Stop in progress.
    {"SetPositions", VFW_E_WRONG_STATE,
     [](HostileClient& t) {
       LONGLONG start = 0;
       return t.pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning);
     }},
};

class CallsFromTheStreamingThread : public HostileClient,
                                    public ::testing::WithParamInterface<StreamingCall> {};

// The graph's thread stops the graph and waits for the worker; the worker, inside
// the callback, makes the call. Both must come back.
TEST_P(CallsFromTheStreamingThread, AnswerWhileTheGraphStops) {
  const StreamingCall& call = GetParam();
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);  // a run that outlasts the test
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  std::atomic<bool> armed{false};
  HRESULT answer = E_UNEXPECTED;
  Signal inCallback, answered;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (!armed.exchange(false)) return;
    inCallback.Set();
    Sleep(kCallDelayMs);
    answer = call.call(*this);
    answered.Set();
  });
  BuildGraph();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(3));
  armed = true;
  ASSERT_TRUE(inCallback.Wait(kEventWaitMs));
  const std::string stopping =
      std::string("the graph's thread, in IMediaControl::Stop while the streaming thread calls ") +
      call.name + " inside the grabber callback";
  {
    Watchdog watchdog(kCallLimitMs, stopping.c_str());
    EXPECT_EQ(graph.control->Stop(), S_OK);
  }
  answered.WaitWatched(std::string("the streaming thread, in ") + call.name + " inside the grabber callback");
  EXPECT_EQ(answer, call.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CallsFromTheStreamingThread, ::testing::ValuesIn(kStreamingCalls),
                         [](const ::testing::TestParamInfo<StreamingCall>& info) {
                           return std::string(info.param.name);
                         });

// The same calls from a thread of the application's own, while the graph's Stop waits
// for a worker that a callback holds: none of them waits for the Stop. (A seek would:
// seeks wait for a Stop in progress.)
class CallsBesideAStop : public HostileClient, public ::testing::WithParamInterface<StreamingCall> {};

TEST_P(CallsBesideAStop, AnswerWhileTheStopWaitsForTheWorker) {
  const StreamingCall& call = GetParam();
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  std::atomic<bool> armed{false};
  Signal inCallback, letGo, stopped;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (!armed.exchange(false)) return;
    inCallback.Set();
    letGo.Wait(2 * kCallLimitMs);  // past the watchdog, which names who waited
  });
  BuildGraph();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(3));
  armed = true;
  ASSERT_TRUE(inCallback.Wait(kEventWaitMs));
  std::thread stopping([&] {
    ComApartment apartment;
    graph.control->Stop();
    stopped.Set();
  });
  Sleep(kCallDelayMs);  // the Stop now waits for the worker, which the callback holds
  HRESULT answer = E_UNEXPECTED;
  {
    const std::string who = std::string("the application's thread, in ") + call.name +
                            " while the graph's Stop waits for the streaming thread";
    Watchdog watchdog(kCallLimitMs, who.c_str());
    answer = call.call(*this);
  }
  EXPECT_FALSE(stopped.Wait(0)) << "the Stop did not wait for the worker";
  letGo.Set();
  {
    Watchdog watchdog(kCallLimitMs, "the graph's thread, in IMediaControl::Stop once the callback let go");
    stopping.join();
  }
  EXPECT_EQ(answer, call.expected);
}

INSTANTIATE_TEST_SUITE_P(EveryKindButSeeks, CallsBesideAStop,
                         ::testing::ValuesIn(std::begin(kStreamingCalls), std::end(kStreamingCalls) - 1),
                         [](const ::testing::TestParamInfo<StreamingCall>& info) {
                           return std::string(info.param.name);
                         });

// The callback stops the graph (or the filter) itself, on the worker's own thread:
// the filter stops without waiting for itself, and the graph plays again afterwards.
struct StopInside {
  const char* name;
  std::function<HRESULT(HostileClient&)> stop;
};

void PrintTo(const StopInside& how, std::ostream* out) { *out << how.name; }

class StopsOnTheStreamingThread : public HostileClient, public ::testing::WithParamInterface<StopInside> {};

TEST_P(StopsOnTheStreamingThread, StopTheFilterWithoutWaitingForItself) {
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  std::atomic<bool> armed{false};
  HRESULT answer = E_UNEXPECTED;
  Signal answered;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (!armed.exchange(false)) return;
    answer = GetParam().stop(*this);
    answered.Set();
  });
  BuildGraph();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(3));
  armed = true;
  answered.WaitWatched(std::string("the streaming thread, in ") + GetParam().name +
                       " inside the grabber callback");
  EXPECT_EQ(answer, S_OK);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(source->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);

  // Stopped for good: the next run plays a whole short transition.
  {
    Watchdog watchdog(kCallLimitMs, "the test's thread, stopping and running the graph again");
    graph.Stop();
    ASSERT_EQ(control->SetDuration(0.05), S_OK);
    const size_t before = samples;
    ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
    EXPECT_EQ(samples - before, 11u);  // 0 to 50 ms in steps of 5 ms
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, StopsOnTheStreamingThread,
    ::testing::Values(StopInside{"IMediaControlStop",
                                 [](HostileClient& t) { return t.graph.control->Stop(); }},
                      StopInside{"IBaseFilterStop", [](HostileClient& t) { return t.source->Stop(); }}),
    [](const ::testing::TestParamInfo<StopInside>& info) { return std::string(info.param.name); });

// The callback stops the filter and holds on while the graph pauses it again: the new
// worker must not wait for the old one, which is still in the callback with the one
// buffer, nor may the allocator be committed under that buffer; once the old worker
// hands the buffer to the paused renderer and the graph stops, both are gone.
TEST_F(HostileClient, APauseWhileAWorkerStoppedFromItsThreadIsStillDownstream) {
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  std::atomic<bool> armed{false};
  Signal stopped, letGo;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (!armed.exchange(false)) return;
    source->Stop();
    stopped.Set();
    letGo.Wait(2 * kCallLimitMs);  // past the watchdogs, which name who waited
  });
  BuildGraph();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(3));
  armed = true;
  ASSERT_TRUE(stopped.Wait(kEventWaitMs));
  {
    Watchdog watchdog(kCallLimitMs,
                      "the graph's thread, pausing the graph while the old worker is in the callback");
    EXPECT_TRUE(SUCCEEDED(graph.control->Pause()));
  }
  letGo.Set();
  Sleep(kCallDelayMs);  // the old worker's frame reaches the paused renderer
  {
    Watchdog watchdog(kCallLimitMs,
                      "the graph's thread, stopping the graph while the new worker waits for a buffer");
    EXPECT_EQ(graph.control->Stop(), S_OK);
  }
  // Both workers gone; the next run plays a whole short transition.
  Watchdog watchdog(kCallLimitMs, "the test's thread, running the graph again");
  ASSERT_EQ(control->SetDuration(0.05), S_OK);
  const size_t before = samples;
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  EXPECT_EQ(samples - before, 11u);
}

// Pause and Run from stopped would have to wait for a worker: on the worker's own
// thread they are refused, and a seek is too.
TEST_F(HostileClient, ChangesThatWouldWaitForTheStreamingThreadAreRefusedOnIt) {
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  std::atomic<bool> armed{false};
  HRESULT stopped = E_UNEXPECTED, paused = E_UNEXPECTED, ran = E_UNEXPECTED, sought = E_UNEXPECTED;
  Signal answered;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (!armed.exchange(false)) return;
    stopped = source->Stop();
    paused = source->Pause();
    ran = source->Run(0);
    LONGLONG start = 0;
    sought =
        pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    answered.Set();
  });
  BuildGraph();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(3));
  {
    // Wine's graph runs its filters one at a time, the renderers first, and samples
    // may pass before it has run the source: its Run would restart a source the
    // callback stopped. Arm only once the source runs.
    Watchdog watchdog(kCallLimitMs, "the test's thread, waiting for the graph to run the source");
    FILTER_STATE current = State_Stopped;
    while (SUCCEEDED(source->GetState(0, &current)) && current != State_Running) Sleep(1);
  }
  armed = true;
  answered.WaitWatched(
      "the streaming thread, stopping, pausing, running and seeking inside the grabber callback");
  EXPECT_EQ(stopped, S_OK);
  EXPECT_EQ(paused, VFW_E_WRONG_STATE);
  EXPECT_EQ(ran, VFW_E_WRONG_STATE);
  EXPECT_EQ(sought, VFW_E_WRONG_STATE);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(source->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // The callback and its Signal use this body's locals until the worker has left them: the
  // graph's Stop waits for that before the locals go.
  graph.Stop();
}

// A pin seek beside the graph's Pause from running at the end of the stream, made to
// meet the same way every time. The callback of the last frame holds the worker until
// the graph's Pause counts its renderers with its lock held (the marker tells when,
// and stays there a while); the worker then reaches the renderer's end of stream,
// whose completion notice waits for that lock, and the seek starts and waits for the
// worker before the graph goes on to the source's pins and its Pause.
TEST_F(HostileClient, APinSeekBesideAGraphPausingAsTheStreamEnds) {
  ASSERT_EQ(control->SetDuration(0.02), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
  Signal ending, counting;
  std::atomic<bool> lastFrameArmed{true}, markerArmed{false};
  graph.recorder.VisitInstead([&](IMediaSample* sample) {
    REFERENCE_TIME start = 0, end = 0;
    sample->GetMediaTime(&start, &end);
    if (start < 200000 || !lastFrameArmed.exchange(false)) return;
    ending.Set();
    counting.Wait(kEventWaitMs);
  });
  auto* marker = new MarkerFilter;
  std::atomic<int> enumerations{0};
  marker->hook = [&] {
    if (!markerArmed || ++enumerations != 2) return;
    counting.Set();
    Sleep(kCallDelayMs);
  };
  ComPtr<IBaseFilter> markerFilter;
  ASSERT_EQ(marker->NonDelegatingQueryInterface(IID_IBaseFilter, &markerFilter), S_OK);
  // Counted before the source, so the graph comes to the source's pins after the seek.
  ASSERT_EQ(graph.Build(source.Get(), Connection::Direct, Grabber::Included, markerFilter.Get()), S_OK)
      << graph.FailedStep();
  graph.RemoveClock();

  ProgressWatchdog watchdog(kStallMs, "a pin seek beside a graph pausing as the stream ends");
  ProgressWatchdog::Progress& controller = watchdog.MustMove("the graph's thread");
  ProgressWatchdog::Progress& seeker = watchdog.MustMove("the seeking thread");
  watchdog.Start();
  controller.Step("IMediaControl::Run");
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  controller.Step("waiting for the last frame");
  ASSERT_TRUE(ending.Wait(kEventWaitMs));
  markerArmed = true;
  HRESULT sought = E_UNEXPECTED;
  std::thread seeking([&] {
    ComApartment apartment;
    seeker.Step("waiting for the graph to count its renderers");
    counting.Wait(kEventWaitMs);
    Sleep(kCallDelayMs / 4);  // the worker is in the renderer's end of stream by now
    seeker.Step("IMediaSeeking::SetPositions on the pin");
    LONGLONG start = 0;
    sought =
        pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    seeker.Finish();
  });
  controller.Step("IMediaControl::Pause from running");
  EXPECT_TRUE(SUCCEEDED(graph.control->Pause()));
  controller.Step("joining the seeking thread");
  seeking.join();
  EXPECT_EQ(sought, S_OK);
  EXPECT_EQ(enumerations.load(), 2) << "the graph's Pause enumerated the marker's pins twice";
  controller.Step("IMediaControl::Stop");
  graph.Stop();
  markerFilter->Stop();
  controller.Finish();
}

// The application hands its graph to the callback, which lets go of it there: the
// graph stops and releases the filter on the worker's own thread, and everything the
// filter made is gone once that thread has ended.
TEST(HostileRelease, AGraphReleasedInsideTheCallbackTakesTheFilterWithIt) {
  ComApartment apartment;
  const LONG objectsBefore = CBaseObject::ObjectsActive();
  GrabberGraph graph;  // outlives the callback it holds
  {
    HRESULT result = S_OK;
    CUnknown* object = CreateTransitionFilter(nullptr, &result);
    ASSERT_EQ(result, S_OK);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, &source), S_OK);
    ComPtr<ITransitionControl> control;
    ASSERT_EQ(source->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(control->SetDuration(1000.0), S_OK);
    ASSERT_EQ(control->SetFrameInterval(0.005), S_OK);
    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    graph.RemoveClock();
  }  // the graph alone holds the filter now
  std::atomic<IGraphBuilder*> handedOver{nullptr};
  std::atomic<size_t> samples{0};
  Signal released;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    ++samples;
    if (IGraphBuilder* last = handedOver.exchange(nullptr)) {
      last->Release();
      released.Set();
    }
  });
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  for (const DWORD started = GetTickCount(); samples < 3 && GetTickCount() - started < kEventWaitMs;)
    Sleep(2);
  ASSERT_GE(samples.load(), 3u);
  handedOver = graph.HandOver();
  released.WaitWatched("the streaming thread, releasing the graph inside the grabber callback");
  Watchdog watchdog(kCallLimitMs,
                    "the filter's streaming thread, ending after its graph let go of the filter");
  while (CBaseObject::ObjectsActive() != objectsBefore) Sleep(5);
}

}  // namespace
}  // namespace molvane::testing
