/*
 * Stands in for a real video source in tests: the source object holds a worker-driven stream that
 * offers types differing only in width and fills buffers with predictable stamps and numbers.
 * Connecting goes through the type methods and the buffer request under the filter's state lock,
 * and the buffer size is read from the type left in m_mt. The fill state sits behind the stream's
 * own lock_, so a test can read it while frames are produced. Where both locks are held, the state
 * lock is taken first.
 */
#include "test_source.h"

#include <cstring>
#include <new>

namespace molvane::testing {

TestStream::TestStream(HRESULT* result, CSource* filter, const TestStreamSettings& settings)
    : CSourceStream(TEXT("Test stream"), result, filter, L"Test output"), settings_(settings) {}

void TestStream::BuildType(int index, CMediaType* type) {
  auto* format = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!format) return;
  // Fields not set below must be zero, since CheckMediaType compares a newly built type with the
  // proposed one.
  std::memset(format, 0, sizeof(VIDEOINFOHEADER));
  format->AvgTimePerFrame = kTestFrameDuration;
  BITMAPINFOHEADER& header = format->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = kTestWidth + index * kTestWidthStep;
  header.biHeight = kTestHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Every width is a multiple of 8, so rows need no padding to reach 4-byte alignment: index 1 is
  // 40 wide and takes 40 * 24 * 3 = 2880 bytes.
  header.biSizeImage = static_cast<DWORD>(header.biWidth * kTestHeight * 3);
  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&MEDIASUBTYPE_RGB24);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  type->SetSampleSize(header.biSizeImage);
}

int TestStream::TypeIndex(const CMediaType* type) {
  if (type->formattype != FORMAT_VideoInfo || type->cbFormat < sizeof(VIDEOINFOHEADER) || !type->pbFormat) {
    return kNoType;
  }
  const LONG width = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth;
  // The division truncates, so widths 32 and 39 both give 0. An index in range therefore does not
  // prove a match, and CheckMediaType still compares the whole type.
  return static_cast<int>((width - kTestWidth) / kTestWidthStep);
}

HRESULT TestStream::GetMediaType(int position, CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  if (position < 0) return E_INVALIDARG;
  // This is a success code, so a caller must test for S_OK to know that a type was written.
  if (position >= settings_.typeCount) return VFW_S_NO_MORE_ITEMS;
  BuildType(position, type);
  return S_OK;
}

HRESULT TestStream::CheckMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  const int index = TypeIndex(type);
  if (index < 0 || index >= settings_.typeCount) return E_FAIL;
  CMediaType offered;
  BuildType(index, &offered);
  return offered == *type ? S_OK : E_FAIL;
}

HRESULT TestStream::SetMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  InterlockedIncrement(&setMediaTypeCalls_);
  // The base stores the type before the refusal is decided, so a refused call still leaves it in
  // m_mt.
  const HRESULT stored = CBasePin::SetMediaType(type);
  if (FAILED(stored)) return stored;
  const int index = TypeIndex(&m_mt);
  if (settings_.refusedBySetMediaType == kEveryType || settings_.refusedBySetMediaType == index) {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT TestStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  CAutoLock lock(m_pFilter->pStateLock());
  {
    CAutoLock own(&lock_);
    lastRequest_ = *request;
  }
  request->cBuffers = 1;
  request->cbBuffer =
      static_cast<LONG>(reinterpret_cast<VIDEOINFOHEADER*>(m_mt.pbFormat)->bmiHeader.biSizeImage);
  ALLOCATOR_PROPERTIES granted = {};
  const HRESULT set = allocator->SetProperties(request, &granted);
  if (FAILED(set)) return set;
  // SetProperties can succeed with smaller buffers than requested, which could not hold a frame.
  return granted.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT TestStream::OnThreadCreate() {
  InterlockedIncrement(&threadCreates_);
  CAutoLock own(&lock_);
  // nextSequence_ is left alone, so numbers run on across restarts while stamps begin at 0 again.
  nextStart_ = 0;
  filled_.clear();
  return settings_.threadCreateResult;
}

HRESULT TestStream::OnThreadDestroy() {
  InterlockedIncrement(&threadDestroys_);
  return S_OK;
}

HRESULT TestStream::FillBuffer(IMediaSample* sample) {
  CAutoLock own(&lock_);
  if (settings_.frames != kEndlessFrames && static_cast<int>(filled_.size()) >= settings_.frames) {
    return settings_.endResult;
  }
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || sample->GetSize() < static_cast<long>(sizeof(LONG))) return E_FAIL;
  // Reached only once the buffer is usable, so a failed call uses up no number and no time. The
  // first two samples span 0 to 100000 and 100000 to 200000.
  FilledSample filled = {nextStart_, nextStart_ + kTestFrameDuration, nextSequence_++};
  nextStart_ = filled.stop;
  std::memcpy(data, &filled.sequence, sizeof(filled.sequence));
  sample->SetTime(&filled.start, &filled.stop);
  sample->SetActualDataLength(sample->GetSize());
  sample->SetSyncPoint(TRUE);
  // An endless run records nothing, which keeps the list from growing; Filled() then stays empty.
  if (settings_.frames != kEndlessFrames) filled_.push_back(filled);
  return S_OK;
}

std::vector<FilledSample> TestStream::Filled() {
  CAutoLock own(&lock_);
  return filled_;
}

ALLOCATOR_PROPERTIES TestStream::LastBufferRequest() {
  CAutoLock own(&lock_);
  return lastRequest_;
}

TestSource::TestSource(const TestStreamSettings& settings, HRESULT* result)
    : CSource(TEXT("Test source"), nullptr, kClsidTestSource) {
  CAutoLock lock(&m_cStateLock);
  stream_ = new (std::nothrow) TestStream(result, this, settings);
  if (!stream_) ReportFailure(result, E_OUTOFMEMORY);
}

TestSource::~TestSource() {
  if (stream_ && FindPinNumber(stream_) < 0) delete stream_;
}

HRESULT TestSource::Create(const TestStreamSettings& settings, TestSource** source) {
  HRESULT result = S_OK;
  *source = new (std::nothrow) TestSource(settings, &result);
  if (!*source) return E_OUTOFMEMORY;
  if (FAILED(result)) {
    // No reference was taken, so the object is deleted directly instead of released.
    delete *source;
    *source = nullptr;
  }
  return result;
}

HRESULT TestSource::AddStream(const TestStreamSettings& settings) {
  HRESULT result = S_OK;
  auto* stream = new (std::nothrow) TestStream(&result, this, settings);
  if (!stream) return E_OUTOFMEMORY;
  if (FAILED(result)) delete stream;  // not registered, so not in the table
  return result;
}

}  // namespace molvane::testing
