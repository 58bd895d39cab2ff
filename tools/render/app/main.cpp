// molvane-render: renders a transition between two pictures, or a slideshow of many,
// through the Molvane filter in a DirectShow graph, into an AVI file, PNG frames and a
// contact sheet. This file parses the command line and hands the render to the
// transition or the slideshow.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "interruption.h"
#include "options.h"
#include "picture_sources.h"
#include "render_session.h"
#include "show_render.h"
#include "text.h"
#include "transition_render.h"

using Microsoft::WRL::ComPtr;
using namespace molvane::render;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message, int code = kExitFailure) {
  std::fprintf(stderr, "molvane-render: %s\n", message.c_str());
  return code;
}

int Render(const RenderOptions& options) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, &factory);
  if (FAILED(result))
    return Fail("the Windows Imaging Component is not available: " + DescribeResult(result));

  std::string error;
  PictureSelection selection;
  bool usage = false;
  if (FAILED(SelectPictures(options.sources, options.holdGiven, &selection, &usage, &error)))
    return Fail(error, usage ? kExitUsage : kExitFailure);
  RenderRequest request = RequestFor(options, selection.pictures);
  request.stopWanted = Interrupted;

  RenderSession session(factory.Get());
  if (FAILED(session.Open(request.filter, &error))) return Fail(error);
  std::string report;
  result = selection.slideshow ? RenderSlideshow(factory.Get(), &session, request, &report, &error)
                               : RenderTransition(factory.Get(), &session, request, &report, &error);
  if (FAILED(result)) return Fail(error, session.Interrupted() ? kExitInterrupted : kExitFailure);
  std::fputs(report.c_str(), stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseOptions(argc - 1, argv + 1, &options, &error)) return Fail(error, kExitUsage);
  if (options.showHelp) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("COM cannot be initialised");
  CatchInterruption();
  const int status = Render(options);
  CoUninitialize();
  return status;
}
