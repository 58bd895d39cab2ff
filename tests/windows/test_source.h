// A test-only push source built on our base classes: a small RGB24 video type (or
// several), a given number of frames stamped back to back with the sequence number
// in their first bytes, and switches for the failure paths of the base layer.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "streams.h"

namespace molvane::testing {

inline constexpr LONG kTestWidth = 32;
inline constexpr LONG kTestWidthStep = 8;  // offered type k is kTestWidth + k * kTestWidthStep wide
inline constexpr LONG kTestHeight = 24;
inline constexpr REFERENCE_TIME kTestFrameDuration = 100000;  // 10 ms
inline constexpr int kEndlessFrames = -1;
inline constexpr int kNoType = -1;
inline constexpr int kEveryType = -2;

inline constexpr CLSID kClsidTestSource = {
    0x3E5C7A10, 0x5B2D, 0x4C11, {0x9A, 0x61, 0x2F, 0x0D, 0x41, 0x7B, 0x63, 0x88}};

struct TestStreamSettings {
  int frames = 10;              // samples filled before the end (kEndlessFrames: never ends)
  HRESULT endResult = S_FALSE;  // what FillBuffer answers after them
  HRESULT threadCreateResult = S_OK;
  int typeCount = 1;                    // media types offered
  int refusedBySetMediaType = kNoType;  // a type index, kNoType or kEveryType
};

struct FilledSample {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  LONG sequence;
};

class TestStream : public CSourceStream {
 public:
  TestStream(HRESULT* result, CSource* filter, const TestStreamSettings& settings);

  std::vector<FilledSample> Filled();
  ALLOCATOR_PROPERTIES LastBufferRequest();
  LONG ThreadCreates() const { return threadCreates_; }
  LONG ThreadDestroys() const { return threadDestroys_; }
  LONG SetMediaTypeCalls() const { return setMediaTypeCalls_; }

  // The offered type at a position (0 .. typeCount - 1).
  static void BuildType(int index, CMediaType* type);

 protected:
  HRESULT FillBuffer(IMediaSample* sample) override;
  HRESULT OnThreadCreate() override;
  HRESULT OnThreadDestroy() override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  static int TypeIndex(const CMediaType* type);

  const TestStreamSettings settings_;
  CCritSec lock_;  // the stream's own, never the state lock
  std::vector<FilledSample> filled_;
  LONG nextSequence_ = 0;
  REFERENCE_TIME nextStart_ = 0;
  ALLOCATOR_PROPERTIES lastRequest_ = {};
  volatile LONG threadCreates_ = 0;
  volatile LONG threadDestroys_ = 0;
  volatile LONG setMediaTypeCalls_ = 0;
};

class TestSource : public CSource {
 public:
  // A new source with one stream, no reference taken; *source is null and the
  // construction's failure is returned when it failed.
  static HRESULT Create(const TestStreamSettings& settings, TestSource** source);
  // Registers one more stream with the same settings (AddPin's result).
  HRESULT AddStream(const TestStreamSettings& settings);

  TestStream* Stream() const { return stream_; }
  IPin* OutputPin() const { return stream_; }
  CCritSec* StateLock() { return &m_cStateLock; }
  int StreamCount() const { return m_iPins; }

 private:
  TestSource(const TestStreamSettings& settings, HRESULT* result);
  // A stream whose registration failed is not in the table, so it is ours to delete.
  ~TestSource() override;

  TestStream* stream_ = nullptr;
};

}  // namespace molvane::testing
