// The file sink: IStream over a file as a muxer uses it, and the input pin's COM rules.
#include "file_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "avi_reader.h"
#include "com_test.h"
#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using molvane::testing::ComPtr;
using molvane::testing::ComTest;
using molvane::testing::ReadWholeFile;
using molvane::testing::TemporaryFolder;

// Gives each test a new sink writing to its own file, with the input pin already found.
class FileSink : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    path_ = folder_.File(L"sink.bin");
    FileSinkFilter* created = nullptr;
    ASSERT_EQ(FileSinkFilter::Create(path_, &created), S_OK);
    // Attach takes over the reference that Create handed out, without adding another.
    filter_.Attach(created);
    ASSERT_EQ(filter_->FindPin(kFileSinkPinName, &pin_), S_OK);
  }

  // Reads the file back by its path rather than through the stream. The tests close the stream
  // first, so this sees the finished file.
  std::string Contents() {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(Utf8(path_), &bytes));
    return std::string(bytes.begin(), bytes.end());
  }

  // Members are destroyed in reverse order, so the pin and the filter are released before the
  // folder object goes.
  TemporaryFolder folder_;
  std::wstring path_;
  ComPtr<FileSinkFilter> filter_;
  ComPtr<IPin> pin_;
};

// Returns the new position. A move of 0 from STREAM_SEEK_CUR therefore asks for the position
// without changing it.
ULONGLONG Seek(IStream* stream, LONGLONG move, DWORD origin) {
  LARGE_INTEGER distance;
  distance.QuadPart = move;
  ULARGE_INTEGER position = {};
  EXPECT_EQ(stream->Seek(distance, origin, &position), S_OK);
  return position.QuadPart;
}

TEST_F(FileSink, StreamWritesPatchesAndResizesLikeAFile) {
  ComPtr<IStream> stream;
  ASSERT_EQ(pin_->QueryInterface(IID_IStream, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("RIFF....AVI body", 16, &written), S_OK);
  EXPECT_EQ(written, 16u);
  // A muxer goes back to patch sizes into the headers, then on from the end.
  EXPECT_EQ(Seek(stream.Get(), 4, STREAM_SEEK_SET), 4u);
  // Overwrites bytes 4 to 7, the four dots, and leaves the position at 8. Nothing after them is
  // shifted.
  ASSERT_EQ(stream->Write("\x08\0\0\0", 4, nullptr), S_OK);
  EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_CUR), 8u);
  EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_END), 16u);
  // Written at offset 16, this makes the file 17 bytes long, the size the later steps count on.
  ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);

  // SetSize grows or cuts the file and leaves the position where it was.
  ULARGE_INTEGER size;
  size.QuadPart = 32;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_CUR), 17u);
  STATSTG stat = {};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 32u);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  // Cutting back to 17 removes the growth again, so the final contents end at the exclamation
  // mark.
  size.QuadPart = 17;
  ASSERT_EQ(stream->SetSize(size), S_OK);

  // Reads see what was written.
  Seek(stream.Get(), 0, STREAM_SEEK_SET);
  char head[8] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(head, 8, &read), S_OK);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(std::string(head, 8), std::string("RIFF\x08\0\0\0", 8));
  // The 17 bytes are read as 8, 8 and 1, so only the third read comes up short.
  EXPECT_EQ(stream->Read(head, 8, &read), S_OK);
  EXPECT_EQ(stream->Read(head, 8, &read), S_FALSE) << "a short read at the end";
  EXPECT_EQ(read, 1u);

  // Before the start is refused, and the position stays.
  LARGE_INTEGER back;
  // From position 17 this would lead to -83.
  back.QuadPart = -100;
  EXPECT_TRUE(FAILED(stream->Seek(back, STREAM_SEEK_CUR, nullptr)));
  EXPECT_EQ(Seek(stream.Get(), 0, STREAM_SEEK_CUR), 17u);

  EXPECT_EQ(filter_->Stream().Close(), S_OK);
  EXPECT_EQ(Contents(), std::string("RIFF\x08\0\0\0AVI body!", 17));
  EXPECT_EQ(stream->Write("x", 1, nullptr), E_UNEXPECTED) << "closed";
  EXPECT_EQ(filter_->Stream().FirstFailure(), E_UNEXPECTED) << "a lost write is remembered";
}

// The samples arrive in reverse order, so appending them as they come would give "tailhead".
TEST_F(FileSink, PushedSamplesLandAtTheirStartTimeAsByteOffset) {
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(molvane::testing::CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator), S_OK);
  // One buffer of 16 bytes. GetBuffer waits until it is free, so the second round depends on the
  // first sample having been released by both the loop and the pin.
  ALLOCATOR_PROPERTIES wanted = {1, 16, 1, 0}, granted = {};
  ASSERT_EQ(allocator->SetProperties(&wanted, &granted), S_OK);
  // The allocator hands out buffers only between Commit and Decommit.
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMemInputPin> input;
  ASSERT_EQ(pin_->QueryInterface(IID_IMemInputPin, &input), S_OK);
  const struct {
    REFERENCE_TIME offset;
    const char* text;
  } samples[] = {{4, "tail"}, {0, "head"}};
  for (const auto& entry : samples) {
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    CopyMemory(data, entry.text, 4);
    sample->SetActualDataLength(4);
    // These are byte positions, not times: "tail" covers 4 up to but not including 8.
    REFERENCE_TIME start = entry.offset, end = entry.offset + 4;
    sample->SetTime(&start, &end);
    EXPECT_EQ(input->Receive(sample.Get()), S_OK);
  }
  allocator->Decommit();
  filter_->Stream().Close();
  EXPECT_EQ(Contents(), "headtail");
}

TEST_F(FileSink, PinFollowsTheComRules) {
  // One identity: every interface of the pin leads back to the same IPin and filter.
  ComPtr<IMemInputPin> input;
  ComPtr<IStream> stream;
  ComPtr<IPin> again;
  ASSERT_EQ(pin_->QueryInterface(IID_IMemInputPin, &input), S_OK);
  ASSERT_EQ(input->QueryInterface(IID_IStream, &stream), S_OK);
  ASSERT_EQ(stream->QueryInterface(IID_IPin, &again), S_OK);
  // Comparing pointers is enough, since the pin must give the same IPin whichever interface is
  // asked.
  EXPECT_EQ(again.Get(), pin_.Get());
  PIN_INFO info = {};
  ASSERT_EQ(pin_->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  // The cast matters: the filter's IBaseFilter pointer need not have the same address as the
  // object itself.
  EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(filter_.Get()));
  // QueryPinInfo adds a reference to the filter it returns, and the caller has to give it back.
  info.pFilter->Release();
  ComPtr<IPin> missing;
  EXPECT_EQ(filter_->FindPin(L"Out", &missing), VFW_E_NOT_FOUND);
  EXPECT_FALSE(missing);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(pin_->EnumMediaTypes(&types), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  // Starts at a value other than 0, so the check below proves that Next wrote the count.
  ULONG fetched = 7;
  EXPECT_EQ(types->Next(1, &type, &fetched), S_FALSE) << "no preference of its own";
  EXPECT_EQ(fetched, 0u);

  AM_MEDIA_TYPE video = {}, stream_type = {};
  video.majortype = MEDIATYPE_Video;
  stream_type.majortype = MEDIATYPE_Stream;
  stream_type.subtype = MEDIASUBTYPE_Avi;
  ComPtr<IPin> connector;  // any pin will do as the other end: our own
  ASSERT_EQ(filter_->FindPin(kFileSinkPinName, &connector), S_OK);
  // The pin is stopped and unconnected, so only the major type can be the reason for refusing.
  EXPECT_EQ(pin_->ReceiveConnection(connector.Get(), &video), VFW_E_TYPE_NOT_ACCEPTED);
  AM_MEDIA_TYPE current = {};
  // A refused type must leave no half-made connection behind.
  EXPECT_EQ(pin_->ConnectionMediaType(&current), VFW_E_NOT_CONNECTED);
  // The same type is accepted once the filter is stopped again, so the state alone causes this
  // refusal.
  filter_->Pause();
  EXPECT_EQ(pin_->ReceiveConnection(connector.Get(), &stream_type), VFW_E_NOT_STOPPED);
  filter_->Stop();
  ASSERT_EQ(pin_->ReceiveConnection(connector.Get(), &stream_type), S_OK);
  EXPECT_EQ(pin_->ReceiveConnection(connector.Get(), &stream_type), VFW_E_ALREADY_CONNECTED);
  // The offered type has no format block, so the copy holds nothing that must be freed.
  ASSERT_EQ(pin_->ConnectionMediaType(&current), S_OK);
  EXPECT_EQ(current.subtype, MEDIASUBTYPE_Avi);
  EXPECT_EQ(pin_->Disconnect(), S_OK);
  // With nothing left to disconnect the answer is S_FALSE, which still counts as success.
  EXPECT_EQ(pin_->Disconnect(), S_FALSE);
}

TEST(FileSinkCreation, FailsForAnUnwritablePath) {
  TemporaryFolder folder;
  // A pointer that is not null, so the last check shows that a failed Create clears it.
  FileSinkFilter* filter = reinterpret_cast<FileSinkFilter*>(1);
  // The folder "missing" was never made, and Create reports that instead of making it.
  EXPECT_EQ(FileSinkFilter::Create(folder.File(L"missing\\out.avi"), &filter),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(filter, nullptr);
}

}  // namespace
}  // namespace molvane::render
