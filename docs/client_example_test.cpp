// The README's client example run as written, against Molvane.ax from the build: the
// module's class object is registered in-process for the test, so CoCreateInstance finds
// it without a registry entry, and the example plays its transition into Wine's Null Renderer.
#include <dshow.h>
#include <gtest/gtest.h>

#include <vector>

#include "com_test.h"
#include "directshow_support.h"
#include "module_class.h"
#include "molvane.h"
#include "watchdog.h"

HRESULT PlayTransition(const BYTE* from, const BYTE* to, REFCLSID rendererClass);

namespace molvane::testing {
namespace {

class ClientExample : public ComTest {};

TEST_F(ClientExample, PlaysTheTransitionToCompletion) {
  InProcessRegistration registration(WindowsPath(MOLVANE_MODULE_PATH));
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
