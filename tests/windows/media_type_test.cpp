// CMediaType: deep copies on the task allocator, the format-block rules of
// AllocFormatBuffer, comparison, and the bitmap subtype table.
#include "media_type.h"

#include <dshow.h>
#include <windows.h>

#include <cstring>

#include "allocation_failure.h"
#include "com_test.h"

namespace molvane::testing {
namespace {

using molvane::FailNextAllocation;

class MediaTypeTest : public ComTest {
 protected:
  // A failure can still be armed when a test ends, as in the reuse test below, where no allocation
  // should take it. Without this it would hit the first format block of a later test.
  void TearDown() override { molvane::ClearAllocationFailures(); }

  // Fills the whole block with one value, so a single changed byte is enough to make two types
  // differ. The allocation is not checked before memset, so call this before arming a failure.
  static CMediaType VideoType(ULONG formatBytes, BYTE fill) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    BYTE* block = type.AllocFormatBuffer(formatBytes);
    std::memset(block, fill, formatBytes);
    return type;
  }
};

TEST_F(MediaTypeTest, NewTypeIsEmptyWithFixedSamplesOfOneByte) {
  CMediaType type;
  EXPECT_EQ(type.majortype, GUID_NULL);
  EXPECT_EQ(type.formattype, GUID_NULL);
  EXPECT_TRUE(type.IsFixedSize());
  EXPECT_EQ(type.lSampleSize, 1u);
  EXPECT_EQ(type.pbFormat, nullptr);
  EXPECT_EQ(type.pUnk, nullptr);
  EXPECT_TRUE(type.IsPartiallySpecified());
}

TEST_F(MediaTypeTest, CopyOwnsItsOwnFormatBlock) {
  CMediaType original = VideoType(88, 0x5A);
  CMediaType copy(original);
  ASSERT_NE(copy.pbFormat, nullptr);
  EXPECT_NE(copy.pbFormat, original.pbFormat);
  EXPECT_EQ(copy.cbFormat, 88u);
  EXPECT_TRUE(copy == original);
  // Changes one of the 88 bytes in the copy only. The copy must now differ while the original
  // still reads 0x5A, which a shared block could not satisfy.
  copy.pbFormat[10] = 0;
  EXPECT_TRUE(copy != original);  // the bytes are compared, not the pointers
  EXPECT_EQ(original.pbFormat[10], 0x5A);

  CMediaType assigned;
  assigned = original;
  EXPECT_TRUE(assigned == original);
  assigned = assigned;  // self-assignment keeps the block
  EXPECT_TRUE(assigned == original);
}

TEST_F(MediaTypeTest, EqualityLooksAtGuidsAndFormat) {
  const CMediaType base = VideoType(16, 1);
  // Every change below starts from a fresh copy of base, so each inequality has a single cause:
  // the subtype, the format type, or a block of 8 bytes against 16.
  CMediaType other = base;
  other.SetSubtype(&MEDIASUBTYPE_RGB32);
  EXPECT_FALSE(other == base);
  other = base;
  other.SetFormatType(&FORMAT_None);
  EXPECT_FALSE(other == base);
  other = base;
  other.AllocFormatBuffer(8);
  EXPECT_FALSE(other == base);
  other = base;
  other.SetSampleSize(1234);  // sample size and compression are not compared
  other.SetTemporalCompression(TRUE);
  EXPECT_TRUE(other == base);
}

TEST_F(MediaTypeTest, CopyWithoutMemoryForTheBlockLeavesItOutAndSaysSo) {
  const CMediaType original = VideoType(40, 7);
  FailNextAllocation(kFormatBlockSite);
  HRESULT result = S_OK;
  CMediaType copy(original, &result);
  EXPECT_EQ(result, E_OUTOFMEMORY);
  EXPECT_EQ(copy.pbFormat, nullptr);
  // Pointer and length are cleared together, so a type without its block does not claim 40 bytes.
  // The GUIDs are still copied.
  EXPECT_EQ(copy.cbFormat, 0u);
  EXPECT_EQ(copy.majortype, MEDIATYPE_Video);

  // One armed failure is used up by one allocation: the first Set takes it and fails, the second
  // finds memory and completes the copy.
  FailNextAllocation(kFormatBlockSite);
  EXPECT_EQ(copy.Set(original), E_OUTOFMEMORY);
  EXPECT_EQ(copy.Set(original), S_OK);
  EXPECT_TRUE(copy == original);
}

TEST_F(MediaTypeTest, AllocFormatBufferReusesABlockOfTheRequestedSize) {
  CMediaType type;
  BYTE* first = type.AllocFormatBuffer(1128);
  ASSERT_NE(first, nullptr);
  FailNextAllocation(kFormatBlockSite);  // must not be needed
  // With the failure armed, a new allocation would return null, so getting first back proves that
  // the block was reused and not freed and allocated again at the same address.
  EXPECT_EQ(type.AllocFormatBuffer(1128), first);
  EXPECT_EQ(type.cbFormat, 1128u);
}

TEST_F(MediaTypeTest, AllocFormatBufferReplacesABlockOfAnotherSize) {
  CMediaType type;
  ASSERT_NE(type.AllocFormatBuffer(100), nullptr);
  BYTE* larger = type.AllocFormatBuffer(200);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(type.pbFormat, larger);
  EXPECT_EQ(type.cbFormat, 200u);
  larger[199] = 1;  // the whole new block is ours
  BYTE* smaller = type.AllocFormatBuffer(50);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(type.cbFormat, 50u);
}

TEST_F(MediaTypeTest, AllocFormatBufferWithoutMemoryFallsBackToALargeEnoughOldBlock) {
  struct Case {
    ULONG oldLength;
    ULONG requested;
    bool oldBlockReturned;
  };
  // Going from 200 to 100 returns the old block and lowers cbFormat to 100. Going from 100 to 200
  // returns null and leaves the old block with its length of 100. With no old block there is
  // nothing to fall back to, and the type stays empty.
  const Case cases[] = {{200, 100, true}, {200, 199, true}, {100, 200, false}, {0, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.oldLength << " -> " << c.requested);
    CMediaType type;
    BYTE* old = c.oldLength ? type.AllocFormatBuffer(c.oldLength) : nullptr;
    // Armed only after the old block exists; earlier, that first allocation would have taken the
    // failure.
    FailNextAllocation(kFormatBlockSite);
    BYTE* block = type.AllocFormatBuffer(c.requested);
    EXPECT_EQ(block, c.oldBlockReturned ? old : nullptr);
    // The old block stays either way; a block handed out is the length asked for.
    EXPECT_EQ(type.pbFormat, old);
    EXPECT_EQ(type.cbFormat, c.oldBlockReturned ? c.requested : c.oldLength);
  }
}

TEST_F(MediaTypeTest, SetSampleSizeZeroMeansVariableSize) {
  CMediaType type;
  type.SetSampleSize(230400);
  EXPECT_TRUE(type.IsFixedSize());
  EXPECT_EQ(type.GetSampleSize(), 230400u);
  type.SetSampleSize(0);
  EXPECT_FALSE(type.IsFixedSize());
  EXPECT_EQ(type.GetSampleSize(), 0u);
}

TEST_F(MediaTypeTest, PartialMatchOnlyComparesWhatIsSpecified) {
  const CMediaType full = VideoType(16, 3);
  CMediaType partial(&MEDIATYPE_Video);
  // Fields left at GUID_NULL in the partial type match anything, so a major type alone is enough
  // here. Setting the subtype back to GUID_NULL below turns it into a wildcard again.
  EXPECT_TRUE(full.MatchesPartial(&partial));
  partial.SetSubtype(&MEDIASUBTYPE_RGB32);
  EXPECT_FALSE(full.MatchesPartial(&partial));
  partial.SetSubtype(&GUID_NULL);
  partial.SetFormatType(&FORMAT_VideoInfo);
  EXPECT_TRUE(full.MatchesPartial(&partial));
  // The 8 bytes equal the first 8 of the full type's 16, yet the match fails, because a prefix of
  // the block is not enough.
  partial.SetFormat(full.pbFormat, 8);  // a format block must then match exactly
  EXPECT_FALSE(full.MatchesPartial(&partial));
  EXPECT_FALSE(full.IsPartiallySpecified());
}

// pUnk is part of the type: copies take a reference, freeing drops it.
class CountedUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  // Only counts and never deletes, since the test keeps the object on its stack. The counter is
  // not interlocked, so it is for one thread only.
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  ULONG count = 1;
};

TEST_F(MediaTypeTest, CreateCopyAndDeleteBalanceBlockAndUnknown) {
  // Declared before original, so it is destroyed after it and outlives any reference the type
  // might still hold.
  CountedUnknown unknown;
  CMediaType original = VideoType(32, 9);
  // Assigning the pointer takes no reference, so AddRef follows by hand. The count is now 2: one
  // for the test and one for original. A live copy makes it 3, and it must fall back to 2 whenever
  // that copy goes or fails to be made.
  original.pUnk = &unknown;
  original.pUnk->AddRef();

  AM_MEDIA_TYPE* created = CreateMediaType(&original);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(unknown.count, 3u);
  EXPECT_NE(created->pbFormat, original.pbFormat);
  EXPECT_EQ(std::memcmp(created->pbFormat, original.pbFormat, 32), 0);
  DeleteMediaType(created);
  EXPECT_EQ(unknown.count, 2u);
  // Null is allowed and does nothing.
  DeleteMediaType(nullptr);

  AM_MEDIA_TYPE plain;
  ASSERT_EQ(CopyMediaType(&plain, &original), S_OK);
  EXPECT_EQ(unknown.count, 3u);
  // Frees what the structure points to but not the structure, which is on the stack here.
  // DeleteMediaType above also frees the structure that CreateMediaType allocated. The pointers
  // are cleared, so nothing stale is left behind.
  FreeMediaType(plain);
  EXPECT_EQ(plain.pbFormat, nullptr);
  EXPECT_EQ(plain.pUnk, nullptr);
  EXPECT_EQ(unknown.count, 2u);

  FailNextAllocation(kFormatBlockSite);
  EXPECT_EQ(CreateMediaType(&original), nullptr);
  EXPECT_EQ(unknown.count, 2u) << "a failed copy keeps no reference";

  // Drops original's own reference, leaving only the test's.
  original.InitMediaType();
  EXPECT_EQ(unknown.count, 1u);
}

TEST(GetBitmapSubtype, MapsCompressionAndDepthToSubtype) {
  struct Case {
    DWORD compression;
    WORD bitCount;
    GUID subtype;
  };
  // Depth alone does not decide: 16 bits is RGB555 under BI_RGB but RGB565 under BI_BITFIELDS, and
  // 24 bits has no subtype under BI_BITFIELDS. Pairs without an entry of their own give GUID_NULL.
  const Case cases[] = {
      {BI_RGB, 1, MEDIASUBTYPE_RGB1},
      {BI_RGB, 4, MEDIASUBTYPE_RGB4},
      {BI_RGB, 8, MEDIASUBTYPE_RGB8},
      {BI_RGB, 16, MEDIASUBTYPE_RGB555},
      {BI_RGB, 24, MEDIASUBTYPE_RGB24},
      {BI_RGB, 32, MEDIASUBTYPE_RGB32},
      {BI_RGB, 12, GUID_NULL},
      {BI_BITFIELDS, 16, MEDIASUBTYPE_RGB565},
      {BI_BITFIELDS, 32, MEDIASUBTYPE_RGB32},
      {BI_BITFIELDS, 24, GUID_NULL},
      {BI_RLE8, 8, GUID_NULL},
      {MAKEFOURCC('Y', 'U', 'Y', '2'), 16, MEDIASUBTYPE_YUY2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "compression " << c.compression << ", bits " << c.bitCount);
    // A bare header with no colour masks after it, so the answer has to come from compression and
    // depth alone.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biCompression = c.compression;
    header.biBitCount = c.bitCount;
    EXPECT_EQ(GetBitmapSubtype(&header), c.subtype);
  }
  EXPECT_EQ(GetBitmapSubtype(nullptr), GUID_NULL);
}

}  // namespace
}  // namespace molvane::testing
