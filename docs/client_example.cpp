// A client of the Molvane filter: the example the README shows, built and run by the tests.
#include <initguid.h>  // first, in one source file: defines CLSID_Molvane and IID_ITransitionControl
// The DirectShow interfaces, then the filter's own.
#include <dshow.h>

#include "molvane.h"

// Plays a two-second fade through black from one 320 x 240 frame to another (230400 bytes each,
// bottom row first, blue-green-red) into the given renderer, e.g. CLSID_VideoRenderer.
HRESULT PlayTransition(const BYTE* from, const BYTE* to, REFCLSID rendererClass) {
  IBaseFilter* filter = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_Molvane, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter));
  if (FAILED(hr)) return hr;  // not registered: regsvr32 Molvane.ax

  ITransitionControl* control = nullptr;
  hr = filter->QueryInterface(IID_ITransitionControl, reinterpret_cast<void**>(&control));
  if (SUCCEEDED(hr)) hr = control->SetImages(from, to);
  if (SUCCEEDED(hr)) hr = control->SetTransitionType(FadeThroughBlack);
  if (SUCCEEDED(hr)) hr = control->SetDuration(2.0);        // seconds
  if (SUCCEEDED(hr)) hr = control->SetFrameInterval(0.04);  // seconds: 25 frames a second
  if (control) control->Release();

  IGraphBuilder* graph = nullptr;
  IBaseFilter* renderer = nullptr;
  IPin* output = nullptr;
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&graph));
  }
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(rendererClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&renderer));
  }
  if (SUCCEEDED(hr)) hr = graph->AddFilter(filter, L"Molvane");
  if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer, L"Renderer");
  if (SUCCEEDED(hr)) hr = filter->FindPin(L"1", &output);  // the one output pin
  if (SUCCEEDED(hr)) hr = graph->Render(output);           // tries the renderer in the graph first

  IMediaControl* media = nullptr;
  IMediaEvent* events = nullptr;
  if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&media));
  if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  if (SUCCEEDED(hr)) hr = media->Run();
  long code = 0;
  if (SUCCEEDED(hr)) hr = events->WaitForCompletion(10000, &code);  // milliseconds
  if (SUCCEEDED(hr) && code != EC_COMPLETE) hr = E_FAIL;
  if (media) media->Stop();

  if (events) events->Release();
  if (media) media->Release();
  if (output) output->Release();
  if (renderer) renderer->Release();
  if (graph) graph->Release();
  filter->Release();
  return hr;
}
