// A filter of our own, created in the test process, with a real sample from
// Wine's memory allocator to fill: drives the stream one sample at a time.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "com_test.h"
#include "compose.h"
#include "expected_frame.h"
#include "transition_filter.h"
#include "transition_pin.h"

namespace molvane::testing {

// The bytes of the default frame, 320 x 240 RGB24, which these tests play.
constexpr std::size_t kFrameBytes = kDefaultFrameFormat.frameBytes;

// What one FillBuffer left on its sample.
struct FilledSample {
  HRESULT result;
  REFERENCE_TIME start, end, mediaStart, mediaEnd;
  long length;
  bool syncPoint, discontinuity, preroll;
  std::vector<BYTE> bytes;  // the first kFrameBytes of the buffer
};

class StreamTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    HRESULT result = S_OK;
    CUnknown* object = CreateTransitionFilter(nullptr, &result);
    ASSERT_EQ(result, S_OK);
    object->NonDelegatingAddRef();
    filterUnknown_.reset(object);
    filter_ = static_cast<TransitionFilter*>(object);
    stream_ = filter_->Stream();
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator_), S_OK);
    ALLOCATOR_PROPERTIES request = {1, static_cast<long>(kFrameBytes), 1, 0}, granted = {};
    ASSERT_EQ(allocator_->SetProperties(&request, &granted), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
  }
  void TearDown() override {
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
    filterUnknown_.reset();
  }

  // Fills one sample whose buffer first holds `background` in every byte.
  FilledSample Fill(BYTE background = 0x5A) {
    FilledSample filled = {};
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::fill(data, data + kFrameBytes, background);
    filled.result = stream_->FillBuffer(sample.Get());
    sample->GetTime(&filled.start, &filled.end);
    sample->GetMediaTime(&filled.mediaStart, &filled.mediaEnd);
    filled.length = sample->GetActualDataLength();
    filled.syncPoint = sample->IsSyncPoint() == S_OK;
    filled.discontinuity = sample->IsDiscontinuity() == S_OK;
    filled.preroll = sample->IsPreroll() == S_OK;
    filled.bytes.assign(data, data + kFrameBytes);
    return filled;
  }

  // Starts a run as the worker does.
  void StartRun() { ASSERT_EQ(stream_->OnThreadCreate(), S_OK); }

  // Fills until the stream ends (at most `limit` samples); returns the delivered ones.
  std::vector<FilledSample> FillRun(int limit = 1000) {
    std::vector<FilledSample> delivered;
    for (int i = 0; i < limit; ++i) {
      FilledSample sample = Fill();
      if (sample.result != S_OK) {
        EXPECT_EQ(sample.result, S_FALSE);
        break;
      }
      delivered.push_back(std::move(sample));
    }
    return delivered;
  }

  struct UnknownReleaser {
    void operator()(CUnknown* unknown) const { unknown->NonDelegatingRelease(); }
  };
  std::unique_ptr<CUnknown, UnknownReleaser> filterUnknown_;
  TransitionFilter* filter_ = nullptr;
  TransitionStream* stream_ = nullptr;
  ComPtr<IMemAllocator> allocator_;
};

// The kinds whose frames of two uniform images are uniform too, each byte a dissolve,
// a fade to black or one of the images: what the tests that tell a whole frame from a
// torn one by its bytes change the kind among. The kinds with edges or a scatter of
// pixels mix the two images in one frame, and the fade through white has bytes of its own.
constexpr std::int32_t kUniformFrameKinds[] = {FadeThroughBlack, CrossDissolve, Cut, Black};

// A frame with every byte set to value.
inline std::vector<BYTE> UniformImage(BYTE value) { return std::vector<BYTE>(kFrameBytes, value); }

}  // namespace molvane::testing
