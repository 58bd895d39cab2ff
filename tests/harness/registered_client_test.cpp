// The README's client example as a user's program runs it once the filter is
// registered with regsvr32: through CoCreateInstance alone, into Wine's Null Renderer.
// Not a test of its own: tests/harness/archive_test.sh runs one case at a time,
//   registered_client_test --gtest_filter=RegisteredClient.PlaysTheTransition     (after regsvr32)
//   registered_client_test --gtest_filter=RegisteredClient.FindsNoFilter          (after regsvr32 /u)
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

class RegisteredClient : public ComTest {};

TEST_F(RegisteredClient, PlaysTheTransition) {
  const std::vector<BYTE> from(MOLVANE_FRAME_BYTES, 200), to(MOLVANE_FRAME_BYTES, 40);
  Watchdog watchdog(3 * kEventWaitMs, "the client example");  // two seconds of playing, in real time
  EXPECT_EQ(PlayTransition(from.data(), to.data(), kClsidNullRenderer), S_OK);
}

TEST_F(RegisteredClient, FindsNoFilter) {
  const std::vector<BYTE> frame(MOLVANE_FRAME_BYTES);
  EXPECT_EQ(PlayTransition(frame.data(), frame.data(), kClsidNullRenderer), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace molvane::testing
