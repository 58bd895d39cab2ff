// A slideshow's memory does not grow with its pictures: rendered in this process (with the
// Molvane.ax beside the test), the most the process commits during a show of many pictures
// stays within a few frames of the most it commits during a show of a few.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "com_test.h"
#include "process_memory.h"
#include "render_session.h"
#include "show_render.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

using render::FrameFormat;

// 2.7 MB a frame: well above the size from which the heap maps each block on its own, so a
// frame freed is memory returned in both trees, not a hole kept in a heap.
constexpr FrameFormat kFormat = {1280, 720, 24};
constexpr DWORD kSamplePeriodMilliseconds = 2;
constexpr DWORD kShowTimeoutMilliseconds = 240000;

// The most the process commits while it lives, sampled on a thread of its own.
class PeakMemory {
 public:
  PeakMemory() : thread_(CreateThread(nullptr, 0, Sample, this, 0, nullptr)) {}
  ~PeakMemory() {
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  SIZE_T Peak() const { return peak_; }

 private:
  static DWORD WINAPI Sample(void* self) {
    auto* memory = static_cast<PeakMemory*>(self);
    while (!memory->stop_) {
      const SIZE_T now = ProcessMemory();
      if (now > memory->peak_) memory->peak_ = now;
      Sleep(kSamplePeriodMilliseconds);
    }
    return 0;
  }

  std::atomic<bool> stop_{false};
  std::atomic<SIZE_T> peak_{0};
  HANDLE thread_;
};

class ShowMemory : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    for (int seed = 0; seed < 4; ++seed) {
      paths_.push_back(folder_.File(L"picture-" + std::to_wstring(seed) + L".png"));
      ASSERT_EQ(
          EncodePicture(paths_.back(), GUID_ContainerFormatPng, Picture(seed, kFormat.width, kFormat.height)),
          S_OK);
    }
  }

  // The most the process committed during a show of this many pictures (the four in turn),
  // above what it committed before: one frame a hold, one a transition, into a sheet.
  SIZE_T ShowPeak(int pictures) {
    render::RenderRequest request;
    request.filter.format = kFormat;
    for (int index = 0; index < pictures; ++index) request.pictures.push_back(paths_[index % paths_.size()]);
    request.kinds = {1};
    request.holdSeconds = request.durationSeconds = 0.04;
    request.outputs.sheetPath = folder_.File(L"sheet.png");
    const auto factory = Wic();
    render::RenderSession session(factory.Get());
    std::string error, report;
    EXPECT_EQ(session.Open(request.filter, &error), S_OK) << error;
    const SIZE_T before = ProcessMemory();
    PeakMemory memory;
    EXPECT_EQ(render::RenderSlideshow(factory.Get(), &session, request, &report, &error), S_OK) << error;
    EXPECT_NE(report.find("rendered " + std::to_string(2 * pictures - 1) + " frames"), std::string::npos)
        << report;
    return memory.Peak() > before ? memory.Peak() - before : 0;
  }

  TemporaryFolder folder_;
  std::vector<std::wstring> paths_;
};

TEST_F(ShowMemory, ManyPicturesTakeNoMoreThanAFew) {
  Watchdog watchdog(kShowTimeoutMilliseconds, "the shows");
  ShowPeak(4);  // the libraries loaded and their heaps grown once
  const SIZE_T few = ShowPeak(4);
  const SIZE_T many = ShowPeak(40);
  // Kept whole, the 36 more pictures would take 100 MB.
  const SIZE_T bound = 8 * kFormat.FrameBytes();
  EXPECT_LT(many, few + bound) << "4 pictures: " << few / 1024 << " KiB more at most, 40: " << many / 1024
                               << " KiB";
}

}  // namespace
}  // namespace molvane::testing
