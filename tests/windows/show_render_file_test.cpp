// A .molvane file played as a player plays it: Molvane.ax registered, then
// IGraphBuilder::RenderFile, which finds the filter by the file's first bytes and builds
// the graph to the video renderer; and the same file loaded through IFileSourceFilter
// into a second graph whose grabber sees the frames. The renderer needs an X display:
// CTest runs this program under tools/with-display.sh, in a prefix whose registry is
// reset before every run.
// clang-format off
#include <windows.h>
#include <dshow.h>

// This file defines the filter's class identifier, which the test creates by name.
#include <initguid.h>
#include "molvane.h"
// clang-format on

#include "com_test.h"
#include "grabber_graph.h"
#include "module_class.h"
#include "show_files.h"

namespace molvane::testing {
namespace {

// 0.2 s of RGB32 frames every 40 ms: six of them, the first picture's (blue) until
// halfway, then the second's (red); both pictures beside the file. The first line is
// the signature a graph recognises a show by.
constexpr char kShowLines[] =
    "from = blue.bmp\nto = red.bmp\nkind = cut\nduration = 0.2\nsize = 64x48\nformat = rgb32\n";
const std::string kShow = std::string("# molvane show\n") + kShowLines;
constexpr int kShowFrames = 6;
constexpr std::size_t kShowFrameBytes = 64 * 48 * 4;

class ShowRenderFile : public ComTest {
 protected:
  void SetUp() override {
    if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) {
      GTEST_SKIP() << "no X display, and Xvfb could not be started: the video renderer needs one";
    }
    ComTest::SetUp();
    module = LoadLibraryW(WindowsPath(MOLVANE_MODULE_PATH).c_str());
    ASSERT_NE(module, nullptr);
    const auto registerServer = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_TRUE(folder.Made());
    show = folder.Write(L"show.molvane", kShow);
    ASSERT_FALSE(show.empty());
    ASSERT_FALSE(folder.Picture(L"blue.bmp", 64, 48, 255, 0, 0).empty());
    ASSERT_FALSE(folder.Picture(L"red.bmp", 64, 48, 0, 0, 255).empty());
  }

  ShowFolder folder;
  std::wstring show;
  HMODULE module = nullptr;  // stays loaded: a graph may release the filter late
};

// The filter of the graph that is of the class, or null.
ComPtr<IBaseFilter> FindFilter(IGraphBuilder* graph, REFCLSID clsid) {
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(&filters))) return nullptr;
  for (ComPtr<IBaseFilter> filter; filters->Next(1, &filter, nullptr) == S_OK;) {
    CLSID found = GUID_NULL;
    if (SUCCEEDED(filter->GetClassID(&found)) && found == clsid) return filter;
  }
  return nullptr;
}

TEST_F(ShowRenderFile, RenderFileBuildsTheGraphToARendererAndPlays) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
  ASSERT_EQ(graph->RenderFile(show.c_str(), nullptr), S_OK);
  ComPtr<IBaseFilter> source = FindFilter(graph.Get(), CLSID_Molvane);
  ASSERT_TRUE(source) << "the graph picked another source for the show";

  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(source->QueryInterface(IID_IFileSourceFilter, &file), S_OK);
  LPOLESTR loaded = nullptr;
  ASSERT_EQ(file->GetCurFile(&loaded, nullptr), S_OK);
  EXPECT_STREQ(loaded, show.c_str());
  CoTaskMemFree(loaded);
  ComPtr<IPin> output = FindPin(source.Get(), PINDIR_OUTPUT), peer;
  ASSERT_EQ(output->ConnectedTo(&peer), S_OK) << "the pin was left unconnected";
  PIN_INFO peerInfo = {};
  ASSERT_EQ(peer->QueryPinInfo(&peerInfo), S_OK);
  ComPtr<IBaseFilter> renderer;
  renderer.Attach(peerInfo.pFilter);
  ComPtr<IAMFilterMiscFlags> flags;
  ASSERT_EQ(renderer->QueryInterface(IID_IAMFilterMiscFlags, &flags), S_OK);
  EXPECT_EQ(flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER, AM_FILTER_MISC_FLAGS_IS_RENDERER)
      << "the pin leads to a filter that is no renderer";

  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaFilter> timing;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, &control), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, &events), S_OK);
  ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, &timing), S_OK);
  ASSERT_EQ(timing->SetSyncSource(SharedSystemClock()), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  EXPECT_EQ(WaitForGraphEvent(events.Get(), kEndEvents, kEventWaitMs), EC_COMPLETE);
  control->Stop();
  renderer->Stop();
  source->Stop();
}

// The graph's choice of source, as RenderFile makes it first: the filter for a file that
// starts with the signature, after a byte order mark or not, whatever its name; the
// graph's own File Source (Async.) for a show without it, or for another text that starts
// with a comment.
TEST_F(ShowRenderFile, TheSignatureAloneMakesTheGraphPickTheFilter) {
  const struct {
    const wchar_t* name;
    std::string bytes;
    bool ours;
  } cases[] = {
      {L"marked.molvane", kShow, true},
      {L"marked-after-mark.molvane", "\xEF\xBB\xBF" + kShow, true},
      {L"marked.txt", kShow, true},
      {L"unmarked.molvane", kShowLines, false},
      {L"playlist.m3u", "#EXTM3U\n#EXTINF:1,one\nblue.bmp\n", false},
      {L"script.molvane", "#!/bin/sh\n# molvane show\n", false},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(::testing::Message() << file.bytes.substr(0, 20));
    const std::wstring path = folder.Write(file.name, file.bytes);
    ASSERT_FALSE(path.empty());
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(path.c_str(), L"source", &source), S_OK);
    CLSID picked = GUID_NULL;
    ASSERT_EQ(source->GetClassID(&picked), S_OK);
    EXPECT_EQ(picked, file.ours ? CLSID_Molvane : CLSID_AsyncReader);
  }
}

TEST_F(ShowRenderFile, TheSameFileLoadedIntoASecondGraphGivesTheShowsFrames) {
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(CreateInstance(CLSID_Molvane, IID_IBaseFilter, source), S_OK);
  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(source->QueryInterface(IID_IFileSourceFilter, &file), S_OK);
  ASSERT_EQ(file->Load(show.c_str(), nullptr), S_OK);

  GrabberGraph graph;
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  EXPECT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(kShowFrames));
  // Every pixel's blue, green and red (the fourth byte is unused).
  const auto allOf = [](const std::vector<BYTE>& frame, BYTE blue, BYTE green, BYTE red) {
    for (std::size_t pixel = 0; pixel + 4 <= frame.size(); pixel += 4) {
      if (frame[pixel] != blue || frame[pixel + 1] != green || frame[pixel + 2] != red) return false;
    }
    return true;
  };
  for (int index = 0; index < kShowFrames; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(samples[index].bytes.size(), kShowFrameBytes);
    const bool second = index >= kShowFrames / 2 - 1;  // from a progress of 1/2 on: 0.12 s of 0.2
    EXPECT_TRUE(second ? allOf(samples[index].bytes, 0, 0, 255) : allOf(samples[index].bytes, 255, 0, 0));
  }
  EXPECT_EQ(samples.back().mediaStart, 2000000);
}

}  // namespace
}  // namespace molvane::testing
