// The Molvane filter straight into Wine's AVI Mux with the system clock running the
// graph, as an application that writes a file without taking the clock out does. The
// mux paces nothing, so the filter makes frames far ahead of the clock; the mux takes
// each one only after the one before it, so a stamp that went back at Run would stall
// it. Every frame of the transition must reach the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "avi_reader.h"
#include "com_test.h"
#include "directshow_support.h"
#include "file_sink.h"
#include "filter_loader.h"
#include "molvane.h"
#include "test_files.h"
#include "text.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

// Small frames, so that a run long enough to be caught mid-way writes a small file:
// 8 x 8 RGB24, 100 s at 10 ms, 10001 frames.
constexpr LONG kWidth = 8, kHeight = 8;
constexpr WORD kBitCount = 24;
constexpr std::size_t kFrameBytes = MOLVANE_FRAME_SIZE(kWidth, kHeight, kBitCount);
constexpr double kDurationSeconds = 100.0, kIntervalSeconds = 0.01;
constexpr REFERENCE_TIME kDuration = 1000000000, kInterval = 100000;
constexpr std::uint32_t kFrames = 10001;
constexpr BYTE kFromByte = 200, kToByte = 20;
constexpr DWORD kStallMs = 5000, kPollMs = 20;

// The dissolve of the two uniform images in the frame whose media end is mediaEnd.
std::uint8_t Dissolved(REFERENCE_TIME mediaEnd) {
  const double progress = std::min(1.0, static_cast<double>(mediaEnd) / static_cast<double>(kDuration));
  const int percent = static_cast<int>(progress * 100.0);
  return static_cast<std::uint8_t>(kToByte * percent / 100 + kFromByte * (100 - percent) / 100);
}

class ClockedMux : public ComTest {
 protected:
  // Molvane -> AVI Mux -> file sink on the process's clock.
  void Build() {
    std::string how, error;
    ASSERT_EQ(render::CreateMolvaneFilter(&source_, &how, &error), S_OK) << error;
    ComPtr<ITransitionFormat> format;
    ASSERT_EQ(source_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(format->SetFrameFormat(kWidth, kHeight, kBitCount), S_OK);
    ComPtr<ITransitionControl> control;
    ASSERT_EQ(source_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    const std::vector<BYTE> from(kFrameBytes, kFromByte), to(kFrameBytes, kToByte);
    ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
    ASSERT_EQ(control->SetDuration(kDurationSeconds), S_OK);
    ASSERT_EQ(control->SetFrameInterval(kIntervalSeconds), S_OK);

    render::FileSinkFilter* created = nullptr;
    ASSERT_EQ(render::FileSinkFilter::Create(path_, &created), S_OK);
    sink_.Attach(created);
    ASSERT_EQ(CreateInstance(CLSID_AviDest, IID_IBaseFilter, mux_), S_OK);
    ComPtr<IConfigInterleaving> interleaving;
    ASSERT_EQ(mux_->QueryInterface(IID_IConfigInterleaving, &interleaving), S_OK);
    ASSERT_EQ(interleaving->put_Mode(INTERLEAVE_FULL), S_OK);

    ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph_), S_OK);
    ASSERT_EQ(graph_->AddFilter(source_.Get(), L"Molvane"), S_OK);
    ASSERT_EQ(graph_->AddFilter(mux_.Get(), L"AVI Mux"), S_OK);
    ASSERT_EQ(graph_->AddFilter(Sink(), L"File Sink"), S_OK);
    // The mux finds its allocator only once its output is connected.
    ASSERT_EQ(Connect(mux_.Get(), Sink()), S_OK);
    ASSERT_EQ(Connect(source_.Get(), mux_.Get()), S_OK);
    ComPtr<IMediaFilter> timing;
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaFilter, &timing), S_OK);
    ASSERT_EQ(timing->SetSyncSource(SharedSystemClock()), S_OK);  // once every filter is in
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, &media_), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaEvent, &events_), S_OK);
    // Wine's graph does not count the sink among its renderers: take its completion.
    ASSERT_EQ(events_->CancelDefaultHandling(EC_COMPLETE), S_OK);
  }
  void TearDown() override {
    if (!graph_) return;
    if (!completed_) {
      // Wine's mux faults when a stalled run is stopped: the graph is left as it is
      // for the process's end, which follows the verdict.
      static_cast<void>(graph_.Detach());
      static_cast<void>(mux_.Detach());
      static_cast<void>(sink_.Detach());
      static_cast<void>(source_.Detach());
      return;
    }
    for (IBaseFilter* filter : {source_.Get(), mux_.Get(), Sink()}) graph_->RemoveFilter(filter);
  }

  HRESULT Connect(IBaseFilter* from, IBaseFilter* to) {
    ComPtr<IPin> output = FindPin(from, PINDIR_OUTPUT), input = FindPin(to, PINDIR_INPUT);
    if (!output || !input) return VFW_E_NOT_FOUND;
    return graph_->ConnectDirect(output.Get(), input.Get(), nullptr);
  }
  IBaseFilter* Sink() { return sink_.Get(); }
  // Waits until the mux has written frames into the file (the run is then well
  // ahead of the clock, and far from its end).
  bool WaitForFrames() {
    const DWORD started = GetTickCount();
    for (ULONGLONG size = 0; GetTickCount() - started < kEventWaitMs; Sleep(1)) {
      if (SUCCEEDED(sink_->Stream().Size(&size)) && size > 100 * kFrameBytes) return true;
    }
    return false;
  }
  // Waits for the end of the run, stops the graph (the source first: a sample that
  // reaches the mux as it stops faults in it) and reads the file back.
  void FinishAndRead(AviFile* avi) {
    // A whole run takes a second or two; one whose file stops growing has stalled.
    ULONGLONG written = 0;
    for (DWORD lastGrowth = GetTickCount(); !completed_ && GetTickCount() - lastGrowth < kStallMs;) {
      completed_ = WaitForGraphEvent(events_.Get(), {EC_COMPLETE}, kPollMs) == EC_COMPLETE;
      ULONGLONG size = 0;
      if (SUCCEEDED(sink_->Stream().Size(&size)) && size > written) {
        written = size;
        lastGrowth = GetTickCount();
      }
    }
    ASSERT_TRUE(completed_) << "the run stalled after " << written << " bytes";
    {
      Watchdog watchdog(kEventWaitMs, "stopping the clocked graph");
      EXPECT_EQ(source_->Stop(), S_OK);
      EXPECT_TRUE(SUCCEEDED(media_->Stop()));  // the mux finishes its file
    }
    EXPECT_EQ(sink_->Stream().FirstFailure(), S_OK);
    ASSERT_EQ(sink_->Stream().Close(), S_OK);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(render::Utf8(path_), &bytes));
    std::string problem;
    ASSERT_TRUE(ParseAvi(bytes, avi, &problem)) << problem;
  }

  TemporaryFolder folder_;
  const std::wstring path_ = folder_.File(L"clocked.avi");
  bool completed_ = false;
  ComPtr<IBaseFilter> source_, mux_;
  ComPtr<render::FileSinkFilter> sink_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> media_;
  ComPtr<IMediaEvent> events_;
};

TEST_F(ClockedMux, EveryFrameIsWrittenAcrossPauseAndRun) {
  struct Case {
    const char* name;
    std::function<void()> play;
  };
  const Case cases[] = {
      {"run from stopped", [this] { ASSERT_TRUE(SUCCEEDED(media_->Run())); }},
      {"run once the pause has made frames",
       [this] {
         ASSERT_TRUE(SUCCEEDED(media_->Pause()));
         ASSERT_TRUE(WaitForFrames());
         ASSERT_TRUE(SUCCEEDED(media_->Run()));
       }},
      {"paused and run again mid-way",
       [this] {
         ASSERT_TRUE(SUCCEEDED(media_->Run()));
         ASSERT_TRUE(WaitForFrames()) << "the mux stalled before the pause";
         ASSERT_TRUE(SUCCEEDED(media_->Pause()));
         Sleep(50);
         ASSERT_TRUE(SUCCEEDED(media_->Run()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NO_FATAL_FAILURE(c.play());
    AviFile avi;
    ASSERT_NO_FATAL_FAILURE(FinishAndRead(&avi));
    EXPECT_EQ(avi.totalFrames, kFrames);
    ASSERT_EQ(avi.frames.size(), kFrames);
    for (std::uint32_t index = 0; index < kFrames; ++index) {
      const std::vector<std::uint8_t> expected(kFrameBytes, Dissolved((index + 1) * kInterval));
      ASSERT_EQ(avi.frames[index], expected) << "frame " << index;
    }
    TearDown();
    graph_.Reset();
    completed_ = false;
  }
}

}  // namespace
}  // namespace molvane::testing
