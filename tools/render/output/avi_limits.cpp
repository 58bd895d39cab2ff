/*
 * Asks the installed AVI Mux what it supports and turns the answer into a size limit for the .avi;
 * COM must be initialised on the calling thread.
 */
#include "avi_limits.h"

#include <dshow.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace molvane::render {

bool AviMuxWritesOpenDml() {
  ComPtr<IBaseFilter> mux;
  if (FAILED(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mux))))
    return false;
  ComPtr<IConfigAviMux> config;
  if (FAILED(mux.As(&config))) return false;
  BOOL oldIndex = FALSE;
  // Only whether the call succeeds matters; the value in oldIndex is not used.
  return SUCCEEDED(config->GetOutputCompatibilityIndex(&oldIndex));
}

ULONGLONG LargestAviBytesOfMux() { return AviMuxWritesOpenDml() ? kNoSizeLimit : kLargestAviBytes; }

}  // namespace molvane::render
