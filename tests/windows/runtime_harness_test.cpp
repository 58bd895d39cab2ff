// Proves that the Windows test harness reaches Wine's real DirectShow runtime:
// the graph manager, the memory allocator and its samples, and the system clock.
#include <dshow.h>
#include <windows.h>

#include "com_test.h"
#include "expected_frame.h"

namespace molvane::testing {
namespace {

using RuntimeHarness = ComTest;

TEST_F(RuntimeHarness, CreatesTheFilterGraphManager) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
  // Asked of the graph object itself rather than created separately, so success shows that one
  // object serves both building and running a graph.
  ComPtr<IMediaControl> control;
  EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, &control), S_OK);
}

TEST_F(RuntimeHarness, AllocatorHandsOutAFrameSizedSample) {
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator), S_OK);
  // In field order: one buffer, the frame's bytes, alignment 1 (no constraint) and no prefix. The
  // allocator may round the size up, hence the at-least checks below.
  ALLOCATOR_PROPERTIES request = {1, kDefaultFrameBytes, 1, 0};
  ALLOCATOR_PROPERTIES granted = {};
  ASSERT_EQ(allocator->SetProperties(&request, &granted), S_OK);
  EXPECT_EQ(granted.cBuffers, 1);
  EXPECT_GE(granted.cbBuffer, kDefaultFrameBytes);
  // GetBuffer fails on an allocator that is not committed, so this has to come first.
  ASSERT_EQ(allocator->Commit(), S_OK);

  ComPtr<IMediaSample> sample;
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(sample->GetPointer(&data), S_OK);
  ASSERT_NE(data, nullptr);
  EXPECT_GE(sample->GetSize(), kDefaultFrameBytes);
  data[0] = 1;
  data[kDefaultFrameBytes - 1] = 2;  // the whole frame is writable
  // The sample goes back before Decommit, which can't finish freeing the memory while a buffer is
  // still out.
  sample.Reset();
  EXPECT_EQ(allocator->Decommit(), S_OK);
}

TEST_F(RuntimeHarness, SystemClockAdvances) {
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(CreateInstance(CLSID_SystemClock, IID_IReferenceClock, clock), S_OK);
  REFERENCE_TIME first = 0, second = 0;
  ASSERT_EQ(clock->GetTime(&first), S_OK);
  // 20 ms is 200000 units of REFERENCE_TIME, enough to outlast a coarse timer tick; without the
  // wait both readings could be equal.
  Sleep(20);
  ASSERT_EQ(clock->GetTime(&second), S_OK);
  EXPECT_GT(second, first);
}

}  // namespace
}  // namespace molvane::testing
