// Many thousands of random media types offered to the output pin: every answer
// is one of the documented results, and no format block is read past its end
// (each sits right before a no-access page, so an overrun faults).
#include <random>

#include "directshow_support.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// A block of `size` bytes that ends exactly where a no-access page begins.
class GuardedBlock {
 public:
  // Rounds size up to whole pages and adds one page behind them. With 4096-byte pages a size of 88
  // gives usable = 4096, so data_ is base_ + 4008 and the byte at data_ + 88 is the first of the
  // guard page. A size of 0 gives usable = 0, and data_ is then the guard page itself, so even a
  // one-byte read faults.
  explicit GuardedBlock(size_t size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t usable = (size + page - 1) / page * page;
    base_ =
        static_cast<BYTE*>(VirtualAlloc(nullptr, usable + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + usable, page, PAGE_NOACCESS, &old);
    data_ = base_ + usable - size;
  }
  // MEM_RELEASE takes a size of 0 and the exact address VirtualAlloc returned, which is why base_
  // is kept apart from data_.
  ~GuardedBlock() { VirtualFree(base_, 0, MEM_RELEASE); }
  BYTE* data() const { return data_; }

 private:
  BYTE* base_;
  BYTE* data_;
};

class RandomTypes {
 public:
  explicit RandomTypes(unsigned seed) : random_(seed) {}

  // Two choices beyond the known list stand for GUID_NULL and for 16 random bytes. With three
  // known entries the draw is 0 to 4: 0 to 2 pick from the list, 3 is GUID_NULL, 4 is random.
  // Listing an entry twice doubles its weight, so MEDIATYPE_Video comes up in about two of five
  // types.
  GUID PickGuid(std::initializer_list<const GUID*> known) {
    const size_t choice = random_() % (known.size() + 2);
    if (choice < known.size()) return **(known.begin() + choice);
    if (choice == known.size()) return GUID_NULL;
    GUID random;
    for (size_t i = 0; i < sizeof random; ++i)
      reinterpret_cast<BYTE*>(&random)[i] = static_cast<BYTE>(random_());
    return random;
  }

  // Fills type, with a format block held by block; the block may be absent, short,
  // garbage, or a plausible VIDEOINFOHEADER with random dimensions.
  void Next(AM_MEDIA_TYPE& type, std::unique_ptr<GuardedBlock>& block) {
    type = {};
    type.majortype = PickGuid({&MEDIATYPE_Video, &MEDIATYPE_Video, &MEDIATYPE_Audio});
    type.subtype = PickGuid({&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32});
    type.formattype = PickGuid({&FORMAT_VideoInfo, &FORMAT_VideoInfo2});
    // Gives 0, 1 or 2. A BOOL of 2 is true as well, and Acceptable reads it that way, so a
    // comparison with TRUE in the pin would show up as a mismatch.
    type.bFixedSizeSamples = static_cast<BOOL>(random_() % 3);
    type.bTemporalCompression = static_cast<BOOL>(random_() % 2);
    type.lSampleSize = random_();
    // The lengths sit around the one limit that matters, the size of VIDEOINFOHEADER: nothing, one
    // byte, one byte short, exact, and longer. The last entry is drawn on every call, even when
    // another one is picked.
    const ULONG sizes[] = {0,
                           1,
                           sizeof(VIDEOINFOHEADER) - 1,
                           sizeof(VIDEOINFOHEADER),
                           sizeof(VIDEOINFO),
                           static_cast<ULONG>(random_() % 4096)};
    type.cbFormat = sizes[random_() % 6];
    // Frees the block of the previous call, so a type filled by Next is good only until the next
    // call. The type does not own its block and must not go to FreeMediaType.
    block.reset();
    if (random_() % 8 == 0) return;  // no block at all, whatever cbFormat says
    block = std::make_unique<GuardedBlock>(type.cbFormat);
    for (ULONG i = 0; i < type.cbFormat; ++i) block->data()[i] = static_cast<BYTE>(random_());
    // Purely random bytes would almost never form an acceptable header, so half of the blocks that
    // are long enough get likely values. Width and height are right in two of five draws each and
    // BI_RGB in two of four, so about 8 in 100 of these headers pass the header checks.
    if (type.cbFormat >= sizeof(VIDEOINFOHEADER) && random_() % 2) {
      auto* header = reinterpret_cast<VIDEOINFOHEADER*>(block->data());
      const LONG widths[] = {320, 320, 640, -320, 0};
      const LONG heights[] = {240, 240, -240, 480, 0};
      header->bmiHeader.biWidth = widths[random_() % 5];
      header->bmiHeader.biHeight = heights[random_() % 5];
      const WORD depths[] = {24, 24, 32, 0, 8};
      header->bmiHeader.biBitCount = depths[random_() % 5];
      const DWORD compressions[] = {BI_RGB, BI_RGB, BI_BITFIELDS, MAKEFOURCC('Y', 'U', 'Y', '2')};
      header->bmiHeader.biCompression = compressions[random_() % 4];
      header->bmiHeader.biSizeImage = random_() % 2 ? 230400 : random_();
    }
    type.pbFormat = block->data();
  }

 private:
  // Seeded with a constant by each test, so the "input" number in a failure message names the same
  // type on every run. Adding or removing a draw in Next changes all the inputs after it.
  std::mt19937 random_;
};

// The pin's own verdict, computed independently of its code.
bool Acceptable(const AM_MEDIA_TYPE& type) {
  if (type.majortype != MEDIATYPE_Video || !type.bFixedSizeSamples || type.subtype != MEDIASUBTYPE_RGB24)
    return false;
  if (type.formattype != FORMAT_VideoInfo) return false;
  // The length has to be checked before the header is read below: a shorter block ends at the
  // guard page, and the read would fault in the test itself.
  if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return false;
  const auto& header = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  // The bit count is left out of the verdict on purpose of comparison with QueryAccept; the tests
  // that make connections check for 24 bits separately.
  return header.biCompression == BI_RGB && header.biWidth == 320 && header.biHeight == 240;
}

using MediaTypeFuzz = StreamTest;

TEST_F(MediaTypeFuzz, QueryAcceptAnswersOnlyOkOrFalse) {
  ComPtr<IPin> pin;
  ASSERT_EQ(stream_->QueryInterface(IID_IPin, &pin), S_OK);
  RandomTypes types(1);
  AM_MEDIA_TYPE type;
  std::unique_ptr<GuardedBlock> block;
  for (int i = 0; i < 20000; ++i) {
    types.Next(type, block);
    ASSERT_EQ(pin->QueryAccept(&type), Acceptable(type) ? S_OK : S_FALSE) << "input " << i;
  }
}

TEST_F(MediaTypeFuzz, ReceiveConnectionFromAnInputPinStoresOnlyWhatItAccepts) {
  ComPtr<IPin> pin;
  ASSERT_EQ(stream_->QueryInterface(IID_IPin, &pin), S_OK);
  ComPtr<IBaseFilter> renderer;
  ASSERT_EQ(CreateInstance(kClsidNullRenderer, IID_IBaseFilter, renderer), S_OK);
  ComPtr<IPin> rendererInput = FindPin(renderer.Get(), PINDIR_INPUT);
  // Another of our own output pins, which must always be refused as a connector.
  HRESULT result = S_OK;
  CUnknown* other = CreateTransitionFilter(nullptr, &result);
  // Holds the filter for the whole loop, because otherOutput is used as a plain pointer without a
  // reference of its own. The release at the end of the test pairs with this.
  other->NonDelegatingAddRef();
  IPin* otherOutput = static_cast<TransitionFilter*>(other)->GetPin(0);

  RandomTypes types(2);
  AM_MEDIA_TYPE type;
  std::unique_ptr<GuardedBlock> block;
  for (int i = 0; i < 5000; ++i) {
    types.Next(type, block);
    // The direction is refused whatever the type holds, and the refusal must leave the pin
    // unconnected, since the same type is offered again from a real input pin next.
    EXPECT_EQ(pin->ReceiveConnection(otherOutput, &type), VFW_E_INVALID_DIRECTION) << "input " << i;
    const HRESULT received = pin->ReceiveConnection(rendererInput.Get(), &type);
    const bool storedAsRgb24 =
        Acceptable(type) &&
        reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biBitCount == 24;
    if (received == S_OK) {
      EXPECT_TRUE(storedAsRgb24) << "input " << i;
      // The pin has to be free again before the next input, or later answers would be about the
      // existing connection and not about the type.
      ASSERT_EQ(pin->Disconnect(), S_OK);
    } else {
      EXPECT_TRUE(received == VFW_E_TYPE_NOT_ACCEPTED || received == E_INVALIDARG)
          << "input " << i << " " << std::hex << received;
      // A filler value that is never dereferenced; only the result code is looked at.
      IPin* peer = reinterpret_cast<IPin*>(1);
      EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    }
  }
  other->NonDelegatingRelease();
}

TEST_F(MediaTypeFuzz, ConnectWithARandomTypeConnectsOnlyToTheOfferedFormat) {
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
  ComPtr<IBaseFilter> renderer;
  ASSERT_EQ(CreateInstance(kClsidNullRenderer, IID_IBaseFilter, renderer), S_OK);
  ASSERT_EQ(graph->AddFilter(source.Get(), L"Transition"), S_OK);
  ASSERT_EQ(graph->AddFilter(renderer.Get(), L"Renderer"), S_OK);
  ComPtr<IPin> output = FindPin(source.Get(), PINDIR_OUTPUT), input = FindPin(renderer.Get(), PINDIR_INPUT);

  RandomTypes types(3);
  AM_MEDIA_TYPE type;
  std::unique_ptr<GuardedBlock> block;
  for (int i = 0; i < 2000; ++i) {
    types.Next(type, block);
    // The random type is only a proposal. GUID_NULL fields leave the choice open, so the type
    // agreed on can differ from it, and the checks below read the connection's type instead.
    const HRESULT connected = output->Connect(input.Get(), &type);
    if (SUCCEEDED(connected)) {
      AM_MEDIA_TYPE agreed = {};
      ASSERT_EQ(output->ConnectionMediaType(&agreed), S_OK);
      EXPECT_TRUE(Acceptable(agreed)) << "input " << i;
      EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(agreed.pbFormat)->bmiHeader.biBitCount, 24);
      // Unlike the random types, agreed is a copy with its own format block, which the caller has
      // to free.
      FreeMediaType(agreed);
      // The graph's Disconnect breaks one side only, so it is called for both pins.
      ASSERT_EQ(graph->Disconnect(output.Get()), S_OK);
      ASSERT_EQ(graph->Disconnect(input.Get()), S_OK);
    } else {
      IPin* peer = reinterpret_cast<IPin*>(1);
      // A failed attempt must leave neither side connected, or the next Connect would fail for the
      // wrong reason.
      EXPECT_EQ(output->ConnectedTo(&peer), VFW_E_NOT_CONNECTED) << "input " << i;
      EXPECT_EQ(input->ConnectedTo(&peer), VFW_E_NOT_CONNECTED) << "input " << i;
    }
  }
}

}  // namespace
}  // namespace molvane::testing
