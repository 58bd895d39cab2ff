// A filter of the test's own in a Wine graph of its own (source -> Sample Grabber ->
// Null Renderer), for the tests that drive several at once: its interfaces, and a
// check of every frame the grabber sees.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "grabber_graph.h"
#include "stream_fixture.h"

namespace molvane::testing {

class FilterGraph {
 public:
  FilterGraph() = default;
  FilterGraph(const FilterGraph&) = delete;
  FilterGraph& operator=(const FilterGraph&) = delete;
  ~FilterGraph() { graph.Release(); }

  // Creates the filter as the class factory does, with uniform images of the two
  // values, and builds its graph (unclocked unless `clock`). Use with ASSERT_NO_FATAL_FAILURE.
  void Make(BYTE from, BYTE to, bool clock) {
    HRESULT result = S_OK;
    CUnknown* object = CreateTransitionFilter(nullptr, &result);
    ASSERT_EQ(result, S_OK);
    ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IBaseFilter, &source), S_OK);
    ASSERT_EQ(source->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(source->QueryInterface(IID_IMediaPosition, &position), S_OK);
    const std::vector<BYTE> first = UniformImage(from), second = UniformImage(to);
    ASSERT_EQ(control->SetImages(first.data(), second.data()), S_OK);
    graph.recorder.VisitInstead([this](IMediaSample* sample) {
      REFERENCE_TIME mediaStart = 0, mediaEnd = 0;
      sample->GetMediaTime(&mediaStart, &mediaEnd);
      lastMediaStart = mediaStart;
      if (sample->IsDiscontinuity() == S_OK) {
        segmentStart = mediaStart;
        ++segments;
      }
      ++frames;
      if (inspect) inspect(sample);
    });
    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    if (!clock) graph.RemoveClock();
    ASSERT_EQ(FindPin(source.Get(), PINDIR_OUTPUT)->QueryInterface(IID_IMediaSeeking, &pinSeeking), S_OK);
    ASSERT_EQ(graph.graph->QueryInterface(IID_IMediaSeeking, &graphSeeking), S_OK);
  }

  // Waits at most timeoutMs until the grabber has seen more than `since` frames, the
  // last of them starting at mediaStart.
  bool WaitForFrameAt(size_t since, REFERENCE_TIME mediaStart, DWORD timeoutMs) {
    return WaitFor(timeoutMs, [&] { return frames > since && lastMediaStart == mediaStart; });
  }
  // Waits at most timeoutMs until more than `since` segments have begun, the last one
  // (the first frame after a seek, marked as a discontinuity) at mediaStart.
  bool WaitForSegmentAt(long since, REFERENCE_TIME mediaStart, DWORD timeoutMs) {
    return WaitFor(timeoutMs, [&] { return segments > since && segmentStart == mediaStart; });
  }

  ComPtr<IBaseFilter> source;
  ComPtr<ITransitionControl> control;
  ComPtr<IMediaPosition> position;
  ComPtr<IMediaSeeking> pinSeeking, graphSeeking;
  std::atomic<size_t> frames{0};
  std::atomic<REFERENCE_TIME> lastMediaStart{-1};
  std::atomic<long> segments{0};
  std::atomic<REFERENCE_TIME> segmentStart{-1};
  // Called on the streaming thread for every frame; set it before the graph first runs.
  std::function<void(IMediaSample*)> inspect;
  GrabberGraph graph;  // last: released first, while the interfaces above still hold the filter

 private:
  template <typename Condition>
  static bool WaitFor(DWORD timeoutMs, Condition done) {
    for (const DWORD started = GetTickCount(); !done(); Sleep(1)) {
      if (GetTickCount() - started > timeoutMs) return false;
    }
    return true;
  }
};

}  // namespace molvane::testing
