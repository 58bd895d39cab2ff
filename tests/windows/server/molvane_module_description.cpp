// Points the server tests at the product module, Molvane.ax.
// clang-format off
#include <windows.h>
#include <dshow.h>

#include <initguid.h>
#include "molvane.h"
// clang-format on

#include "module_under_test.h"

namespace molvane::testing {

const ModuleUnderTest& TheModule() {
  static const ModuleUnderTest module = {
      MOLVANE_MODULE_PATH, CLSID_Molvane,   L"Molvane",       IID_ITransitionControl,
      L"Output",           MEDIATYPE_Video, MERIT_DO_NOT_USE, L"Molvane",
  };
  return module;
}

}  // namespace molvane::testing
