// Points the server tests at the test-only module.
// clang-format off
#include <windows.h>
#include <dshow.h>

#include <initguid.h>
#include "test_server_ids.h"
// clang-format on

#include "module_under_test.h"

namespace molvane::testing {

const ModuleUnderTest& TheModule() {
  static const ModuleUnderTest module = {
      MOLVANE_MODULE_PATH, CLSID_MolvaneTestServer, L"Molvane Test Server", IID_IPersist,
      L"Output",           MEDIATYPE_Video,         MERIT_DO_NOT_USE,       L"Molvane Test Server",
  };
  return module;
}

}  // namespace molvane::testing
