// A fresh process that plays a saved graph, as a graph editor opens one: it builds
// the graph from the file (the filter served from the module of the build), runs it
// without a clock and writes every frame the Sample Grabber saw to a file: for each,
// its media start and end (8 bytes each), its length (4 bytes) and its bytes.
//   graph_player MODULE GRAPH FRAMES
// Exit status 0 when the run completed and the frames were written, else 1.
#include <dshow.h>
#include <initguid.h>  // the filter's and the Sample Grabber's identifiers, defined here
#include <qedit.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "directshow_support.h"
#include "graph_file.h"
#include "module_class.h"
#include "sample_recorder.h"

using namespace molvane::testing;

namespace {

int Fail(const char* step, HRESULT result) {
  std::fprintf(stderr, "graph player: %s failed, 0x%08lx\n", step, static_cast<unsigned long>(result));
  return 1;
}

bool WriteFrames(const std::vector<GrabbedSample>& samples, const wchar_t* path) {
  FILE* file = _wfopen(path, L"wb");
  if (!file) return false;
  bool written = true;
  for (const GrabbedSample& sample : samples) {
    const unsigned int length = static_cast<unsigned int>(sample.bytes.size());
    written = written && std::fwrite(&sample.mediaStart, sizeof sample.mediaStart, 1, file) == 1 &&
              std::fwrite(&sample.mediaEnd, sizeof sample.mediaEnd, 1, file) == 1 &&
              std::fwrite(&length, sizeof length, 1, file) == 1 &&
              (length == 0 || std::fwrite(sample.bytes.data(), length, 1, file) == 1);
  }
  return std::fclose(file) == 0 && written;
}

int Play(const wchar_t* module, const wchar_t* graphPath, const wchar_t* framesPath) {
  InProcessRegistration registration(module);
  if (FAILED(registration.result()))
    return Fail("serving the filter's class from the module", registration.result());
  SampleRecorder recorder;  // outlives the graph, which calls it
  ComPtr<IGraphBuilder> graph;
  HRESULT result = CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph);
  if (FAILED(result)) return Fail("creating the graph", result);
  result = LoadGraphFile(graph.Get(), graphPath);
  if (FAILED(result)) return Fail("loading the graph file", result);

  const std::vector<ComPtr<IBaseFilter>> filters = graph_file::FiltersOf(graph.Get());
  ComPtr<ISampleGrabber> grabber;
  for (const ComPtr<IBaseFilter>& filter : filters) {
    CLSID clsid = {};
    filter->GetClassID(&clsid);
    if (clsid == kClsidSampleGrabber) filter->QueryInterface(IID_ISampleGrabber, &grabber);
  }
  if (!grabber) return Fail("finding the Sample Grabber", E_NOINTERFACE);
  result = grabber->SetCallback(&recorder, 0);
  if (FAILED(result)) return Fail("setting the grabber's callback", result);

  ComPtr<IMediaFilter> mediaFilter;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  result = graph->QueryInterface(IID_IMediaFilter, &mediaFilter);
  if (SUCCEEDED(result)) result = mediaFilter->SetSyncSource(nullptr);
  if (SUCCEEDED(result)) result = graph->QueryInterface(IID_IMediaControl, &control);
  if (SUCCEEDED(result)) result = graph->QueryInterface(IID_IMediaEvent, &events);
  if (SUCCEEDED(result)) result = control->Run();
  if (FAILED(result)) return Fail("running the graph", result);
  const long ended = WaitForGraphEvent(events.Get(), kEndEvents, 6 * kEventWaitMs);
  control->Stop();
  for (const ComPtr<IBaseFilter>& filter : filters) filter->Stop();  // see GrabberGraph::Stop
  if (ended != EC_COMPLETE) return Fail("playing to the end", static_cast<HRESULT>(ended));
  if (!WriteFrames(recorder.Samples(), framesPath)) return Fail("writing the frames", E_FAIL);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4) {
    std::fprintf(stderr, "usage: graph_player MODULE GRAPH FRAMES\n");
    return 1;
  }
  ComApartment apartment;
  if (FAILED(apartment.result())) return Fail("initialising COM", apartment.result());
  const int status = Play(argv[1], argv[2], argv[3]);
  std::fflush(stderr);
  // Wine now and then faults in a process's exit teardown: the verdict is in.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  return status;
}
