// The output pin's negotiation: the offered type, the proposals it refuses or
// accepts, the recorded type and the buffers it asks the allocator for.
#include <cstring>

#include "allocation_failure.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// The reference points into the type's own format block, so it lasts no longer than the type. A
// temporary such as `Offered()` works only inside a single expression.
const VIDEOINFO& VideoInfoOf(const CMediaType& type) {
  return *reinterpret_cast<const VIDEOINFO*>(type.Format());
}

class OutputFormat : public StreamTest {
 protected:
  // A function that returns a value cannot use ASSERT, so a failed offer is recorded here and the
  // test carries on with whatever the type then holds.
  CMediaType Offered() {
    CMediaType type;
    EXPECT_EQ(stream_->GetMediaType(0, &type), S_OK);
    return type;
  }
};

TEST_F(OutputFormat, OffersOneRgb24VideoInfoType) {
  const CMediaType type = Offered();
  EXPECT_EQ(*type.Type(), MEDIATYPE_Video);
  EXPECT_EQ(*type.Subtype(), MEDIASUBTYPE_RGB24);
  EXPECT_EQ(*type.FormatType(), FORMAT_VideoInfo);
  EXPECT_TRUE(type.bFixedSizeSamples);
  EXPECT_FALSE(type.bTemporalCompression);
  EXPECT_EQ(type.lSampleSize, 230400u);
  EXPECT_EQ(type.pUnk, nullptr);
  // Fatal on a mismatch, because the memcmp below reads this many bytes from the block. 1128 is
  // the 88-byte VIDEOINFOHEADER, 1036 bytes of colour masks and palette, and 4 bytes of tail
  // padding.
  ASSERT_EQ(type.cbFormat, 1128u);

  VIDEOINFO expected;
  // Clears the padding as well as the fields. The comparison is bytewise, so stray padding would
  // fail it even with equal fields.
  std::memset(&expected, 0, sizeof expected);
  expected.AvgTimePerFrame = 400000;
  // A positive height means bottom-up rows. The image size is 320 * 3 = 960 bytes a row, already a
  // multiple of 4, times 240 rows = 230400.
  expected.bmiHeader = {40, 320, 240, 1, 24, BI_RGB, 230400, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(type.Format(), &expected, sizeof expected), 0);
}

TEST_F(OutputFormat, OfferFollowsTheFrameInterval) {
  ASSERT_EQ(stream_->SetFrameIntervalMs(100), S_OK);
  // Frame times count units of 100 ns, so 100 ms is 1000000, just as the default 400000 is 40 ms.
  EXPECT_EQ(VideoInfoOf(Offered()).AvgTimePerFrame, 1000000);
}

TEST_F(OutputFormat, OtherListPositionsLeaveTheTypeUntouched) {
  // Running past the end is a success code, so the exact HRESULT is compared; a SUCCEEDED test
  // could not tell it from an offer.
  const std::pair<int, HRESULT> cases[] = {
      {-1, E_INVALIDARG}, {1, VFW_S_NO_MORE_ITEMS}, {2, VFW_S_NO_MORE_ITEMS}};
  for (const auto& [position, result] : cases) {
    CMediaType type;
    // The audio major type is a marker: it would be gone if a refused position wrote to the type.
    type.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(stream_->GetMediaType(position, &type), result) << position;
    EXPECT_EQ(*type.Type(), MEDIATYPE_Audio);
    EXPECT_EQ(type.cbFormat, 0u);
  }
}

TEST_F(OutputFormat, ReusesAndOverwritesAFormatBlockOfTheRightSize) {
  CMediaType type;
  BYTE* block = type.AllocFormatBuffer(sizeof(VIDEOINFO));
  ASSERT_NE(block, nullptr);
  // The fill exposes any byte that GetMediaType leaves unwritten when it reuses the block, since a
  // fresh offer is compared with all of it.
  std::memset(block, 0xCD, sizeof(VIDEOINFO));
  ASSERT_EQ(stream_->GetMediaType(0, &type), S_OK);
  EXPECT_EQ(type.Format(), block);
  EXPECT_EQ(std::memcmp(block, Offered().Format(), sizeof(VIDEOINFO)), 0);
}

TEST_F(OutputFormat, KeepsALargerBlockWhenMemoryRunsOutButOffersTheTypeExactly) {
  CMediaType type;
  // When a new block cannot be had, CMediaType::AllocFormatBuffer hands back the larger old one
  // and leaves cbFormat at 2256. GetMediaType must therefore bring the length down to 1128 itself,
  // or the type would not compare equal to the offer.
  BYTE* block = type.AllocFormatBuffer(2 * sizeof(VIDEOINFO));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xCD, 2 * sizeof(VIDEOINFO));
  FailNextAllocation(kFormatBlockSite);
  const HRESULT result = stream_->GetMediaType(0, &type);
  // Cleared before an assertion can leave the test, and before `Offered()` allocates a block of
  // its own.
  ClearAllocationFailures();
  ASSERT_EQ(result, S_OK);
  EXPECT_EQ(type.Format(), block);
  EXPECT_EQ(type.cbFormat, 1128u);
  EXPECT_TRUE(type == Offered()) << "the type ends where the offered block ends";
}

// One way in which a proposal differs from the offered type.
struct Proposal {
  const char* name;
  void (*change)(CMediaType&);
  HRESULT check;  // CheckMediaType
  // Rows that fail the check hold 0 here, which is never read.
  HRESULT set;    // SetMediaType, when check passes
};

VIDEOINFOHEADER& Header(CMediaType& type) { return *reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat); }

// Cuts the format block down to its first `size` bytes.
void Truncate(CMediaType& type, ULONG size) {
  // The bytes are copied out first because ResetFormatBuffer frees the block. `size` must not
  // exceed the block's present length.
  std::vector<BYTE> kept(type.pbFormat, type.pbFormat + size);
  type.ResetFormatBuffer();
  std::memcpy(type.AllocFormatBuffer(size), kept.data(), size);
}

// Rows fall into three groups: refused by the check, accepted despite a difference, and, for "32
// bits", passed by the check but refused when set. The block length has its boundary at 88 bytes:
// 87 are refused, 88 accepted.
const Proposal kProposals[] = {
    {"offered", [](CMediaType&) {}, S_OK, S_OK},
    {"top-down", [](CMediaType& t) { Header(t).bmiHeader.biHeight = -240; }, E_INVALIDARG, 0},
    {"640 wide", [](CMediaType& t) { Header(t).bmiHeader.biWidth = 640; }, E_INVALIDARG, 0},
    {"variable size", [](CMediaType& t) { t.bFixedSizeSamples = FALSE; }, E_INVALIDARG, 0},
    {"RGB32", [](CMediaType& t) { t.SetSubtype(&MEDIASUBTYPE_RGB32); }, E_INVALIDARG, 0},
    {"audio", [](CMediaType& t) { t.SetType(&MEDIATYPE_Audio); }, E_INVALIDARG, 0},
    {"no format block", [](CMediaType& t) { t.ResetFormatBuffer(); }, E_INVALIDARG, 0},
    {"short format block", [](CMediaType& t) { Truncate(t, sizeof(VIDEOINFOHEADER) - 1); }, E_INVALIDARG, 0},
    {"VIDEOINFOHEADER2 format type", [](CMediaType& t) { t.SetFormatType(&FORMAT_VideoInfo2); }, E_INVALIDARG,
     0},
    {"no format type", [](CMediaType& t) { t.SetFormatType(&GUID_NULL); }, E_INVALIDARG, 0},
    {"bit fields", [](CMediaType& t) { Header(t).bmiHeader.biCompression = BI_BITFIELDS; }, E_INVALIDARG, 0},
    {"a FOURCC", [](CMediaType& t) { Header(t).bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2'); },
     E_INVALIDARG, 0},
    {"other frame time", [](CMediaType& t) { Header(t).AvgTimePerFrame = 1; }, S_OK, S_OK},
    {"temporal compression", [](CMediaType& t) { t.SetTemporalCompression(TRUE); }, S_OK, S_OK},
    {"other sample size", [](CMediaType& t) { t.lSampleSize = 7; }, S_OK, S_OK},
    {"just a VIDEOINFOHEADER", [](CMediaType& t) { Truncate(t, sizeof(VIDEOINFOHEADER)); }, S_OK, S_OK},
    {"32 bits", [](CMediaType& t) { Header(t).bmiHeader.biBitCount = 32; }, S_OK, E_INVALIDARG},
};

TEST_F(OutputFormat, ProposalsAreCheckedQueriedAndStored) {
  ComPtr<IPin> pin;
  ASSERT_EQ(stream_->QueryInterface(IID_IPin, &pin), S_OK);
  for (const Proposal& proposal : kProposals) {
    SCOPED_TRACE(proposal.name);
    // Each row starts from a fresh offer, so one change cannot carry over into the next.
    CMediaType type = Offered();
    proposal.change(type);
    EXPECT_EQ(stream_->CheckMediaType(&type), proposal.check);
    // QueryAccept answers a refusal with S_FALSE, not with the check's error code.
    EXPECT_EQ(pin->QueryAccept(&type), proposal.check == S_OK ? S_OK : S_FALSE);
    if (proposal.check != S_OK) continue;
    EXPECT_EQ(stream_->SetMediaType(&type), proposal.set);
    EXPECT_TRUE(stream_->CurrentMediaType() == type);  // stored even when refused
  }
}

// An allocator of the test's own that grants a set number of bytes, or fails.
class ScriptedAllocator : public IMemAllocator {
 public:
  explicit ScriptedAllocator(long grantedBytes, HRESULT result = S_OK)
      : grantedBytes(grantedBytes), result(result) {}
  ALLOCATOR_PROPERTIES asked = {};
  long grantedBytes;
  HRESULT result;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed and nothing is ever deleted, since the allocator lives on the test's
  // stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request,
                                          ALLOCATOR_PROPERTIES* granted) override {
    // Recorded before the scripted failure, so the request can be checked in the failing cases
    // too.
    asked = *request;
    if (FAILED(result)) return result;
    *granted = *request;
    // More buffers than the one asked for, which must not count as a failure; the outcome rests on
    // the size granted.
    granted->cBuffers = 3;
    granted->cbBuffer = grantedBytes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Decommit() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
};

TEST_F(OutputFormat, DecideBufferSizeAsksForOneFrame) {
  CMediaType type = Offered();
  ASSERT_EQ(stream_->SetMediaType(&type), S_OK);
  struct Case {
    long granted;
    HRESULT allocatorResult;
    HRESULT result;
  };
  // A larger grant is fine, one byte too few is E_FAIL although the allocator reported success,
  // and the allocator's own errors come back unchanged.
  const Case cases[] = {{230400, S_OK, S_OK},
                        {460800, S_OK, S_OK},
                        {230399, S_OK, E_FAIL},
                        {230400, E_OUTOFMEMORY, E_OUTOFMEMORY},
                        {230400, VFW_E_ALREADY_COMMITTED, VFW_E_ALREADY_COMMITTED}};
  for (const Case& c : cases) {
    ScriptedAllocator allocator(c.granted, c.allocatorResult);
    // Asks for 4 buffers of 0 bytes. DecideBufferSize must rewrite the caller's request to 1
    // buffer of 230400, while alignment 1 and prefix 0 reach the allocator as they were.
    ALLOCATOR_PROPERTIES request = {4, 0, 1, 0};
    EXPECT_EQ(stream_->DecideBufferSize(&allocator, &request), c.result) << c.granted;
    EXPECT_EQ(allocator.asked.cBuffers, 1);
    EXPECT_EQ(allocator.asked.cbBuffer, 230400);
    EXPECT_EQ(allocator.asked.cbAlign, 1);
    EXPECT_EQ(allocator.asked.cbPrefix, 0);
    EXPECT_EQ(request.cBuffers, 1);
    EXPECT_EQ(request.cbBuffer, 230400);
  }
}

TEST_F(OutputFormat, DecideBufferSizeNeverAsksForLessThanAFrame) {
  // An uncompressed RGB header may leave its image size at 0, and 1000 is less than a frame. In
  // both cases the buffer must still hold 230400 bytes.
  for (DWORD sizeImage : {0u, 1000u}) {
    CMediaType type = Offered();
    Header(type).bmiHeader.biSizeImage = sizeImage;
    ASSERT_EQ(stream_->SetMediaType(&type), S_OK);
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator), S_OK);
    ALLOCATOR_PROPERTIES request = {0, 0, 1, 0}, granted = {};
    EXPECT_EQ(stream_->DecideBufferSize(allocator.Get(), &request), S_OK);
    ASSERT_EQ(allocator->GetProperties(&granted), S_OK);
    // At least, not exactly, because an allocator may grant more than it was asked for.
    EXPECT_GE(granted.cbBuffer, 230400) << sizeImage;
  }
}

}  // namespace
}  // namespace molvane::testing
