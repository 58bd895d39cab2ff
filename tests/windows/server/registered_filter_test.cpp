// A client that knows only the public header and the registry: regsvr32, then
// CoCreateInstance(CLSID_Molvane), and a short transition through a real graph.
#include <windows.h>

#include "com_test.h"
#include "grabber_graph.h"
#include "module_under_test.h"
#include "molvane.h"

namespace molvane::testing {
namespace {

using RegisteredFilter = ComTest;

TEST_F(RegisteredFilter, RunsAShortTransitionThroughTheRegistration) {
  ASSERT_EQ(RunRegsvr32(false), 0);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CreateInstance(CLSID_Molvane, IID_IBaseFilter, filter), S_OK);
  ComPtr<ITransitionControl> control;
  ASSERT_EQ(filter->QueryInterface(IID_ITransitionControl, &control), S_OK);
  const std::vector<BYTE> from(MOLVANE_FRAME_BYTES, 10), to(MOLVANE_FRAME_BYTES, 240);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  ASSERT_EQ(control->SetDuration(0.2), S_OK);

  GrabberGraph graph;
  ASSERT_EQ(graph.Build(filter.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  EXPECT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), 6u);  // media starts 0 to 0.2 s at 40 ms
  EXPECT_EQ(samples.front().bytes, from);
  EXPECT_EQ(samples.back().bytes, to);
}

}  // namespace
}  // namespace molvane::testing
