// RGB32 frames, set through ITransitionFormat, into a video renderer that refuses
// the default RGB24: the VMR-7 connects and plays a whole run. It needs an X
// display: CTest runs this program under tools/with-display.sh. (Wine's EVR, which
// also takes RGB32 only, faulted inside its own code in a connection test here, as
// it does at Run with Wine's own sources: it has no test.)
#include "directshow_support.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

class VideoRenderer : public StreamTest {
 protected:
  void SetUp() override {
    if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) {
      GTEST_SKIP() << "no X display, and Xvfb could not be started: the video renderers need one";
    }
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    ASSERT_EQ(format->SetFrameFormat(640, 360, 32), S_OK);
    const std::vector<BYTE> from(640 * 360 * 4, 40), to(640 * 360 * 4, 220);
    ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
    ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
    ASSERT_EQ(graph->AddFilter(source.Get(), L"Transition"), S_OK);
  }
  void TearDown() override {
    if (graph) {
      ComPtr<IMediaControl> control;
      graph->QueryInterface(IID_IMediaControl, &control);
      control->Stop();
      if (renderer) renderer->Stop();
      source->Stop();
      if (renderer) graph->RemoveFilter(renderer.Get());
      graph->RemoveFilter(source.Get());
    }
    renderer.Reset();
    graph.Reset();
    StreamTest::TearDown();
  }

  // Adds the renderer and connects the filter's pin straight to it.
  HRESULT ConnectTo(REFCLSID clsid) {
    HRESULT result = CreateInstance(clsid, IID_IBaseFilter, renderer);
    if (FAILED(result)) return result;
    if (FAILED(result = graph->AddFilter(renderer.Get(), L"Renderer"))) return result;
    ComPtr<IPin> output = FindPin(source.Get(), PINDIR_OUTPUT), input = FindPin(renderer.Get(), PINDIR_INPUT);
    if (!output || !input) return E_FAIL;
    return graph->ConnectDirect(output.Get(), input.Get(), nullptr);
  }

  GUID ConnectedSubtype() {
    AM_MEDIA_TYPE connected = {};
    if (FindPin(source.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&connected) != S_OK) return GUID_NULL;
    const GUID subtype = connected.subtype;
    FreeMediaType(connected);
    return subtype;
  }

  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IBaseFilter> source, renderer;
  ComPtr<IGraphBuilder> graph;
};

// The VMR-7 and the Video Renderer take RGB32 and play a whole run against the
// clock, each on our allocator.
TEST_F(VideoRenderer, EachConnectsToRgb32AndPlaysARun) {
  struct Case {
    const char* name;
    const CLSID* clsid;
  };
  const Case cases[] = {{"VMR-7", &CLSID_VideoMixingRenderer}, {"Video Renderer", &CLSID_VideoRenderer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ConnectTo(*c.clsid), S_OK);
    EXPECT_EQ(ConnectedSubtype(), MEDIASUBTYPE_RGB32);
    EXPECT_TRUE(stream_->UsesOwnAllocator())
        << "Wine's video renderers offer none of their own: the pin's own";
    ASSERT_EQ(control->SetDuration(0.2), S_OK);
    ComPtr<IMediaControl> media;
    ComPtr<IMediaEvent> events;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, &media), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, &events), S_OK);
    ComPtr<IMediaFilter> timing;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, &timing), S_OK);
    ASSERT_EQ(timing->SetSyncSource(SharedSystemClock()), S_OK);
    ASSERT_TRUE(SUCCEEDED(media->Run()));
    // Six frames at 40 ms, played against the clock.
    EXPECT_EQ(WaitForGraphEvent(events.Get(), kEndEvents, kEventWaitMs), EC_COMPLETE)
        << "the run did not complete";
    media->Stop();
    renderer->Stop();
    source->Stop();
    graph->RemoveFilter(renderer.Get());
    renderer.Reset();
  }
}

}  // namespace
}  // namespace molvane::testing
