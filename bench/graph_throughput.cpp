// Frames per second of the filter in a real graph, with no reference clock, into
// Wine's Null Renderer, beside the kernel's own per-frame time measured in the
// same run: the graph's overhead per frame as a ratio.
#include <windows.h>
#include <dshow.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "compose.h"
#include "transition_filter.h"

namespace {

const CLSID kNullRendererClsid = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr int kFramesPerRun = 4000;
constexpr int kIntervalMs = 1;

using Clock = std::chrono::steady_clock;

template <typename Interface>
struct Releaser {
  Interface* pointer = nullptr;
  ~Releaser() {
    if (pointer) pointer->Release();
  }
  Interface** operator&() { return &pointer; }
  Interface* operator->() const { return pointer; }
};

IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  filter->EnumPins(&pins);
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    if (direction == wanted) break;
    pin->Release();
    pin = nullptr;
  }
  pins->Release();
  return pin;
}

// Seconds per frame of one whole run of `kind` through the graph; negative on failure.
double GraphSecondsPerFrame(std::int32_t kind) {
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(nullptr, &result);
  object->NonDelegatingAddRef();
  auto* filter = static_cast<TransitionFilter*>(object);
  std::vector<BYTE> from(molvane::kFrameBytes, 200), to(molvane::kFrameBytes, 30);
  filter->SetImages(from.data(), to.data());
  filter->SetTransitionType(kind);
  filter->SetFrameInterval(kIntervalMs / 1000.0);
  filter->SetDuration((kFramesPerRun - 1) * kIntervalMs / 1000.0);

  double secondsPerFrame = -1;
  {
    Releaser<IGraphBuilder> graph;
    Releaser<IBaseFilter> renderer;
    Releaser<IMediaControl> control;
    Releaser<IMediaEvent> events;
    Releaser<IMediaFilter> mediaFilter;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    CoCreateInstance(kNullRendererClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    graph->AddFilter(filter, L"Transition");
    graph->AddFilter(renderer.pointer, L"Renderer");
    IPin* output = FirstPin(filter, PINDIR_OUTPUT);
    IPin* input = FirstPin(renderer.pointer, PINDIR_INPUT);
    result = graph->ConnectDirect(output, input, nullptr);
    output->Release();
    input->Release();
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mediaFilter));
    mediaFilter->SetSyncSource(nullptr);
    if (SUCCEEDED(result)) {
      const Clock::time_point start = Clock::now();
      control->Run();
      long code = 0;
      LONG_PTR first, second;
      while (events->GetEvent(&code, &first, &second, 60000) == S_OK) {
        events->FreeEventParams(code, first, second);
        if (code == EC_COMPLETE || code == EC_ERRORABORT) break;
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (code == EC_COMPLETE) secondsPerFrame = seconds / kFramesPerRun;
      control->Stop();
    }
  }
  object->NonDelegatingRelease();
  return secondsPerFrame;
}

// The fast kernel's own time per frame, best of several passes.
double KernelSecondsPerFrame(molvane::ComposeRoutine routine) {
  const molvane::BlendTable table;
  std::vector<std::uint8_t> from(molvane::kFrameBytes, 200), to(molvane::kFrameBytes, 30),
      out(molvane::kFrameBytes);
  double best = 1e9;
  for (int pass = 0; pass < 5; ++pass) {
    const Clock::time_point start = Clock::now();
    for (int frame = 0; frame < 500; ++frame) {
      routine(table, {from.data(), to.data()}, (frame % 100) / 100.0 + 0.005, out.data());
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / 500);
  }
  return best;
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::printf("graph throughput (%d-bit, %d frames a run, no clock, Null Renderer)\n",
              static_cast<int>(sizeof(void*) * 8), kFramesPerRun);
  std::printf("%-20s %12s %14s %14s %10s %14s\n", "kind", "frames/s", "graph us/frame", "kernel us/frame",
              "ratio", "above floor us");
  // A kind outside 0..3 composes nothing: what remains is the cost of the worker
  // loop, Wine's allocator, the delivery and the renderer, the floor under every kind.
  const double floor = GraphSecondsPerFrame(-1);
  std::printf("%-20s %12.0f %14.1f %14s %10s\n", "(no composition)", 1.0 / floor, floor * 1e6, "-", "-");
  int status = floor < 0 ? 1 : 0;
  for (std::int32_t kind = 0; kind < molvane::kTransitionKindCount; ++kind) {
    const double graph = GraphSecondsPerFrame(kind);
    const double kernel = KernelSecondsPerFrame(molvane::ComposeRoutineFor(kind));
    if (graph < 0) {
      std::printf("%-20s run failed\n", molvane::TransitionKindName(kind));
      status = 1;
      continue;
    }
    std::printf("%-20s %12.0f %14.1f %14.1f %10.2f %14.1f\n", molvane::TransitionKindName(kind), 1.0 / graph,
                graph * 1e6, kernel * 1e6, graph / kernel, (graph - floor) * 1e6);
  }
  CoUninitialize();
  return status;
}
