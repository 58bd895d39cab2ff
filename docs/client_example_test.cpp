// The README's client example run as written, against Molvane.ax from the build: the
// module's class object is registered in-process for the test, so CoCreateInstance finds
// it without a registry entry, and the example plays its transition into Wine's Null Renderer.
#include <dshow.h>
#include <gtest/gtest.h>

#include <vector>

#include "com_test.h"
#include "directshow_support.h"
#include "molvane.h"
#include "watchdog.h"

HRESULT PlayTransition(const BYTE* from, const BYTE* to, REFCLSID rendererClass);

namespace molvane::testing {
namespace {

// The module's path as Wine sees the build tree (Z: is the Linux root).
std::wstring ModulePath() {
  std::wstring path = L"Z:";
  for (const char* character = MOLVANE_MODULE_PATH; *character; ++character) {
    path += *character == '/' ? L'\\' : static_cast<wchar_t>(*character);
  }
  return path;
}

// CLSID_Molvane answered from the module for as long as this lives.
class InProcessRegistration {
 public:
  InProcessRegistration() : module_(LoadLibraryW(ModulePath().c_str())) {
    if (module_ == nullptr) return;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (getClassObject == nullptr || FAILED(getClassObject(CLSID_Molvane, IID_IClassFactory, &factory))) {
      return;
    }
    result_ = CoRegisterClassObject(CLSID_Molvane, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_);
  }
  ~InProcessRegistration() {
    if (SUCCEEDED(result_)) CoRevokeClassObject(cookie_);
    // The module stays loaded: the graph may release its last reference late.
  }
  HRESULT result() const { return result_; }

 private:
  HMODULE module_;
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
};

class ClientExample : public ComTest {};

TEST_F(ClientExample, PlaysTheTransitionToCompletion) {
  InProcessRegistration registration;
  ASSERT_EQ(registration.result(), S_OK) << "cannot offer the class object of the module";
  const std::vector<BYTE> from(MOLVANE_FRAME_BYTES, 200), to(MOLVANE_FRAME_BYTES, 40);
  Watchdog watchdog(3 * kEventWaitMs, "the client example");  // two seconds of playing, in real time
  EXPECT_EQ(PlayTransition(from.data(), to.data(), kClsidNullRenderer), S_OK);
}

TEST_F(ClientExample, ReportsAFilterThatIsNotRegistered) {
  const std::vector<BYTE> frame(MOLVANE_FRAME_BYTES);
  EXPECT_EQ(PlayTransition(frame.data(), frame.data(), kClsidNullRenderer), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace molvane::testing
