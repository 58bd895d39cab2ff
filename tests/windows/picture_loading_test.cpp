// Pictures loaded by file name through ITransitionPictures: the formats the renderer
// reads, fitted as the renderer fits them and played through Wine's graph; the
// refusals, after which nothing has changed; a new frame format fitting them again;
// the paths answered; and a load from inside the streaming thread's callback.
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_frame.h"
#include "grabber_graph.h"
#include "picture_file.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

namespace pictures = molvane::pictures;

// A fresh folder under the temporary directory, deleted with its files.
class PictureFolder {
 public:
  // Both numbers go into the name so that test processes running side by side do not share a
  // folder, and one process gets a new name once the tick count has moved on.
  PictureFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"molvane-pictures-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // The files must go first, because RemoveDirectoryW removes only an empty folder. A file already
  // deleted by its test merely makes DeleteFileW fail, which is ignored.
  ~PictureFolder() {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  // Creates nothing: it builds the full path and notes it for deletion. A file written under the
  // folder without passing through here would keep the folder from being removed. The path is
  // returned by value, so later calls that grow the list do not disturb it.
  std::wstring File(const std::wstring& name) {
    files_.push_back(path_ + L"\\" + name);
    return files_.back();
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// Makes a new factory on each call. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value.
ComPtr<IWICImagingFactory> Wic() {
  ComPtr<IWICImagingFactory> factory;
  EXPECT_EQ(CreateInstance(CLSID_WICImagingFactory, IID_IWICImagingFactory, factory), S_OK);
  return factory;
}

// CREATE_ALWAYS empties an existing file, which WriteOrientedJpeg relies on to replace its JPEG
// with the longer one. A short write counts as a failure.
bool WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return done && written == bytes.size();
}

// A width x height picture in the container's format: four quadrants of plain colours
// (blue-green-red: red, green, blue, white from the top left, clockwise) over a
// gradient, so that a turn, a flip or a shift shows.
HRESULT WritePicture(const std::wstring& path, REFGUID container, UINT width, UINT height) {
  std::vector<BYTE> pixels(std::size_t(width) * height * 3);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      // The index is 2 for the lower half plus 1 for the right half, so entry 2 is the bottom
      // left, white, and entry 3 the bottom right, blue.
      static const BYTE kQuadrants[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}};
      const BYTE* colour = kQuadrants[(y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0)];
      BYTE* pixel = &pixels[(std::size_t(y) * width + x) * 3];
      // Halving the colour leaves room for the gradient, so the sum cannot overflow a byte: at x =
      // 199 of 200, a full channel gives 127 + 126 = 253. The gradient raises the three channels
      // alike from left to right.
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<BYTE>(colour[channel] / 2 + (x * 127) / width);
    }
  }
  ComPtr<IWICImagingFactory> factory = Wic();
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICStream> stream;
  // From here on a step runs only if the one before succeeded, so the first failure is the result
  // returned.
  HRESULT result = factory->CreateStream(&stream);
  if (SUCCEEDED(result)) result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(result)) result = factory->CreateEncoder(container, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(result)) result = frame->Initialize(options.Get());
  if (SUCCEEDED(result)) result = frame->SetSize(width, height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat may put the nearest format the encoder supports into the variable and still
  // succeed. The next line refuses that, since the rows below are laid out as three bytes a pixel.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (SUCCEEDED(result) && format != GUID_WICPixelFormat24bppBGR) result = E_UNEXPECTED;
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(height, width * 3, static_cast<UINT>(pixels.size()), pixels.data());
  }
  // WIC wants the frame committed before its encoder; until both are done the file is not
  // complete.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  return result;
}

// A JPEG whose EXIF block states the orientation (APP1 after the start-of-image marker:
// a little-endian TIFF header and one entry, 0x0112 SHORT).
HRESULT WriteOrientedJpeg(const std::wstring& path, UINT width, UINT height, BYTE orientation) {
  // The pixels are stored as WritePicture lays them out, unturned; only the orientation entry asks
  // a reader to turn them.
  HRESULT result = WritePicture(path, GUID_ContainerFormatJpeg, width, height);
  if (FAILED(result)) return result;
  // Share mode 0 needs the file to be closed elsewhere. WritePicture has released its stream and
  // encoder by the time it returns.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<std::uint8_t> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  const std::uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E',         'x',  'i',  'f',  0,    0,    'I',  'I',
                               0x2A, 0x00, 0x08, 0x00, 0x00,        0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00,
                               0x01, 0x00, 0x00, 0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Two bytes in is just past the start-of-image marker, ahead of whatever segments the encoder
  // wrote.
  bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));
  return WriteBytes(path, bytes) ? S_OK : E_FAIL;
}

// The renderer's frame for a picture: the picture library, on a factory of the test's own.
std::vector<BYTE> RendererFrame(const std::wstring& path, LONG fit, const molvane::FrameFormat& format) {
  // A picture that was not given plays as black, which is zero in each byte of the frame.
  if (path.empty()) return std::vector<BYTE>(format.frameBytes, 0);
  // Indexed by the number LoadPictures takes: 0 letterbox, 1 crop, 2 stretch. The index is not
  // checked, so callers must keep to 0 to 2.
  static const pictures::FitMode kFits[] = {pictures::FitMode::Letterbox, pictures::FitMode::Crop,
                                            pictures::FitMode::Stretch};
  pictures::Frame frame;
  // Equality with this frame shows agreement with the library, not that the library puts pixels in
  // the right place; TheFitsAndTheTurnPlacePixelsWhereTheyBelong looks at single pixels for that.
  EXPECT_EQ(pictures::DecodePictureFile(Wic().Get(), path.c_str(), kFits[fit],
                                        {format.width, format.height, format.bitCount}, &frame),
            S_OK);
  return frame;
}

// The two images in force; an absent one is empty.
struct Images {
  // An empty vector is not equal to a black frame of zeros, so a comparison tells an absent image
  // from a black one.
  std::vector<BYTE> from, to;
  bool operator==(const Images& other) const { return from == other.from && to == other.to; }
};

// The two paths GetPicturePaths answers; null is "(none)".
struct Paths {
  std::wstring from, to;
  bool operator==(const Paths& other) const { return from == other.from && to == other.to; }
};
// Cannot be mistaken for a full path, so a null answer stays distinct from both a path and an
// empty string.
const wchar_t kNone[] = L"(none)";

// Holds four interfaces of the one filter under test, four picture files written afresh for each
// test, and a graph that a test builds only if it plays the stream.
class PictureLoading : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionPictures, &pictures), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    png = folder.File(L"quadrants.png");
    jpeg = folder.File(L"quadrants.jpg");
    bmp = folder.File(L"tall.bmp");
    turned = folder.File(L"turned.jpg");
    // The shapes differ on purpose: wide, square and tall pictures get their bars or lose their
    // edges on different sides. The turned one is stored 120 x 64 and stands 64 x 120.
    ASSERT_EQ(WritePicture(png, GUID_ContainerFormatPng, 200, 100), S_OK);
    ASSERT_EQ(WritePicture(jpeg, GUID_ContainerFormatJpeg, 160, 160), S_OK);
    ASSERT_EQ(WritePicture(bmp, GUID_ContainerFormatBmp, 60, 150), S_OK);
    ASSERT_EQ(WriteOrientedJpeg(turned, 120, 64, 6), S_OK);
  }
  // The graph lets go of the filter before the base fixture is torn down. The interface pointers
  // above are released later, when the fixture object itself is destroyed.
  void TearDown() override {
    graph.Stop();
    graph.Release();
    StreamTest::TearDown();
  }

  // Copies the images during the visit, so the result stays valid when a later load replaces them.
  // The lambda captures nothing and reaches its target through the context pointer.
  Images Current() {
    Images images;
    stream_->VisitSettings(
        [](void* context, const molvane::TransitionSettings& settings, const BYTE* from, const BYTE* to) {
          auto* read = static_cast<Images*>(context);
          // The visitor gets no length, so it is worked out from the settings of the same visit.
          // Asking for the format separately could give another size if it changed in between.
          const std::size_t bytes =
              molvane::MakeFrameFormat(settings.width, settings.height, settings.bitCount).frameBytes;
          if (from) read->from.assign(from, from + bytes);
          if (to) read->to.assign(to, to + bytes);
        },
        &images);
    return images;
  }
  Paths CurrentPaths() {
    LPWSTR from = nullptr, to = nullptr;
    // The caller owns both strings: they are copied into Paths and then freed. CoTaskMemFree
    // accepts null, so an absent path needs no special case.
    EXPECT_EQ(pictures->GetPicturePaths(&from, &to), S_OK);
    Paths paths = {from ? from : kNone, to ? to : kNone};
    CoTaskMemFree(from);
    CoTaskMemFree(to);
    return paths;
  }

  PictureFolder folder;
  std::wstring png, jpeg, bmp, turned;
  ComPtr<ITransitionPictures> pictures;
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IBaseFilter> source;
  GrabberGraph graph;
};

TEST_F(PictureLoading, EveryFormatPlaysAsTheRendererFitsIt) {
  // Times are in units of 100 ns. Three intervals reach 999999, one unit short of the duration, so
  // a fourth sample is needed; hence the count of 4 below.
  constexpr REFERENCE_TIME kDuration = 1000000, kInterval = 333333;  // 0.1 s at 30 frames a second
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(kInterval), S_OK);
  ASSERT_EQ(control->SetTransitionType(CrossDissolve), S_OK);
  const struct {
    const wchar_t* name;
    const std::wstring& from;
    std::wstring to;
    LONG fit;
    LONG width, height;
    WORD bitCount;
  } cases[] = {
      {L"PNG into BMP, letterboxed", png, bmp, 0, 320, 240, 24},
      {L"JPEG into PNG, cropped, RGB32 of odd sides", jpeg, png, 1, 161, 97, 32},
      {L"BMP into nothing, stretched", bmp, L"", 2, 64, 48, 24},
      {L"EXIF-turned JPEG into JPEG, letterboxed", turned, jpeg, 0, 90, 120, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name);
    // From the second case on, the previous case's graph still holds the filter; it is taken down
    // before the format changes and built anew below.
    graph.Stop();
    graph.Release();
    ASSERT_EQ(format->SetFrameFormat(c.width, c.height, c.bitCount), S_OK);
    ASSERT_EQ(pictures->LoadPictures(c.from.c_str(), c.to.empty() ? nullptr : c.to.c_str(), c.fit), S_OK);
    const molvane::FrameFormat wanted = molvane::MakeFrameFormat(c.width, c.height, c.bitCount);
    const std::vector<BYTE> from = RendererFrame(c.from, c.fit, wanted),
                            to = RendererFrame(c.to, c.fit, wanted);
    // An absent second picture is expected as no image at all here, yet as the black frame in the
    // dissolve below. The extra parentheses keep the macro from splitting its argument at the
    // commas inside the braces.
    EXPECT_TRUE((Current() == Images{from, c.to.empty() ? std::vector<BYTE>() : to}));

    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    // Without a reference clock the samples are not held back to their presentation times, so the
    // run lasts only as long as the work.
    graph.RemoveClock();
    ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
    const std::vector<GrabbedSample> samples = graph.recorder.Take();
    ASSERT_EQ(samples.size(), 4u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The blend is worked out for the end of the sample's media time, not its start. EXPECT_TRUE
      // on the comparison avoids printing whole frames on failure.
      EXPECT_TRUE(samples[i].bytes == ExpectedFrame(CrossDissolve, from, to, samples[i].mediaEnd, kDuration))
          << "sample " << i;
    }
  }
}

TEST_F(PictureLoading, TheFitsAndTheTurnPlacePixelsWhereTheyBelong) {
  // 200 x 100, quadrants red | green over blue | white (bottom-up frame: row 0 is the bottom).
  ASSERT_EQ(format->SetFrameFormat(40, 40, 24), S_OK);
  // Valid only for the 40 x 40, 24-bit format set above: a row is 40 * 3 = 120 bytes, with no
  // padding. pixel(20, 2) reads row 37, at byte 37 * 120 + 60 = 4500. It fetches the images on
  // each call and so follows the latest load.
  auto pixel = [&](int x, int y) {  // y from the top
    const Images images = Current();
    const BYTE* at = &images.from[std::size_t(39 - y) * 120 + std::size_t(x) * 3];
    return std::vector<int>{at[0], at[1], at[2]};
  };
  // In the red quadrant red runs from 127 to about 189 and the other two from 0 to about 62, so
  // the limits leave room for scaling and JPEG loss. The other quadrants have green or blue at 127
  // or more.
  auto reddest = [](const std::vector<int>& bgr) { return bgr[2] > 100 && bgr[1] < 90 && bgr[0] < 90; };
  ASSERT_EQ(pictures->LoadPictures(png.c_str(), nullptr, 0), S_OK);
  // 200 x 100 shrinks to 40 x 20, leaving 10 black rows above and below: y = 2 is in the bar, y =
  // 12 in the picture.
  EXPECT_EQ(pixel(20, 2), (std::vector<int>{0, 0, 0})) << "letterbox: a black bar above";
  EXPECT_TRUE(reddest(pixel(2, 12))) << "letterbox: red at the top left";
  ASSERT_EQ(pictures->LoadPictures(png.c_str(), nullptr, 2), S_OK);
  EXPECT_TRUE(reddest(pixel(2, 2))) << "stretch: red in the very corner";
  // Stored 120 x 64, orientation 6 (turned a quarter clockwise to stand upright): the
  // stored top left, red, lands at the top right.
  ASSERT_EQ(pictures->LoadPictures(turned.c_str(), nullptr, 2), S_OK);
  // Unturned, this pixel would be green; turned the wrong way, blue.
  EXPECT_TRUE(reddest(pixel(37, 2))) << "orientation 6: red at the top right";
}

TEST_F(PictureLoading, ARefusedLoadChangesNothing) {
  const std::wstring text = folder.File(L"notes.txt");
  ASSERT_TRUE(WriteBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
  const std::wstring huge = folder.File(L"huge.png");
  // One pixel over the limit on one side and a single pixel on the other, so the refusal is
  // provoked by a tiny picture.
  ASSERT_EQ(WritePicture(huge, GUID_ContainerFormatPng, pictures::kLargestPictureSide + 1, 1), S_OK);
  const std::wstring missing = folder.Path() + L"\\missing.png";
  // Loaded cropped, while the file cases below ask for letterbox. Had a load kept its first
  // picture before failing on the second, the images would differ, unless the frame had the
  // picture's own shape.
  ASSERT_EQ(pictures->LoadPictures(png.c_str(), jpeg.c_str(), 1), S_OK);
  const Images before = Current();
  const Paths paths = CurrentPaths();
  EXPECT_EQ(paths, (Paths{png, jpeg}));
  const struct {
    const wchar_t* name;
    std::wstring from, to;
    LONG fit;
    HRESULT expected;
  } cases[] = {
      {L"a missing picture", missing, jpeg, 0, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {L"a missing second picture", png, missing, 0, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {L"a missing folder", folder.Path() + L"\\gone\\x.png", png, 0,
       HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {L"a file no decoder reads", png, text, 0, WINCODEC_ERR_COMPONENTNOTFOUND},
      {L"a picture too large", huge, png, 0, WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
      {L"fit 3", png, jpeg, 3, E_INVALIDARG},
      {L"fit -1", png, jpeg, -1, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name);
    EXPECT_EQ(pictures->LoadPictures(c.from.c_str(), c.to.c_str(), c.fit), c.expected);
    EXPECT_TRUE(Current() == before) << "the images are those loaded before";
    EXPECT_EQ(CurrentPaths(), paths);
  }
}

TEST_F(PictureLoading, ANewFormatFitsThePicturesAgain) {
  ASSERT_EQ(pictures->LoadPictures(turned.c_str(), png.c_str(), 1), S_OK);
  ASSERT_EQ(format->SetFrameFormat(100, 30, 32), S_OK);
  const molvane::FrameFormat wanted = molvane::MakeFrameFormat(100, 30, 32);
  // The wanted frames are decoded from the files straight into the new format, so scaling the
  // already fitted frames again would not pass.
  EXPECT_TRUE((Current() == Images{RendererFrame(turned, 1, wanted), RendererFrame(png, 1, wanted)}));
  EXPECT_EQ(CurrentPaths(), (Paths{turned, png}));

  // A picture that has gone since: the format stays, and so do the images.
  const std::wstring copy = folder.File(L"copy.png");
  ASSERT_TRUE(CopyFileW(png.c_str(), copy.c_str(), FALSE));
  ASSERT_EQ(pictures->LoadPictures(nullptr, copy.c_str(), 0), S_OK);
  const Images loaded = Current();
  // Succeeds only if the load has left no handle open that forbids deletion.
  ASSERT_TRUE(DeleteFileW(copy.c_str()));
  EXPECT_EQ(format->SetFrameFormat(50, 50, 24), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  LONG width = 0, height = 0, stride = 0, bytes = 0;
  WORD bitCount = 0;
  ASSERT_EQ(format->GetFrameFormat(&width, &height, &bitCount, &stride, &bytes), S_OK);
  // 100 is the width set earlier in this test, so the refused 50 x 50 left no trace.
  EXPECT_EQ(width, 100);
  EXPECT_TRUE(Current() == loaded);
  EXPECT_EQ(CurrentPaths(), (Paths{kNone, copy}));

  // Images given as bytes are no pictures by path: a new format drops them as before.
  ASSERT_EQ(control->SetImages(nullptr, loaded.to.data()), S_OK);
  EXPECT_EQ(CurrentPaths(), (Paths{kNone, kNone}));
  ASSERT_EQ(format->SetFrameFormat(50, 50, 24), S_OK);
  EXPECT_TRUE(Current() == Images{});
}

TEST_F(PictureLoading, LoadsBesideFormatChangesEndFittedToTheFormatInForce) {
  // One thread loads pictures while another changes the format: whichever comes last,
  // the pictures in force are fitted to the format in force.
  int failedLoads = 0;
  std::thread loader([&] {
    for (int i = 0; i < 12; ++i) {
      if (pictures->LoadPictures(png.c_str(), jpeg.c_str(), i % 3) != S_OK) ++failedLoads;
    }
  });
  {
    Watchdog watchdog(60000, "SetFrameFormat beside LoadPictures, or the loading thread");
    // EXPECT rather than ASSERT: returning early would destroy a thread not yet joined, which ends
    // the process. The last pass, i = 11, leaves 51 x 30 at 32 bits.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(format->SetFrameFormat(40 + i, 30, i % 2 ? 32 : 24), S_OK);
    // Joined inside the watchdog's scope, so that a loader stuck against the format change is
    // caught too.
    loader.join();
  }
  EXPECT_EQ(failedLoads, 0);
  ASSERT_EQ(CurrentPaths(), (Paths{png, jpeg}));
  const molvane::FrameFormat now = stream_->Format();
  EXPECT_EQ(now.width, 51);
  // Fit 2 is that of the loader's last pass, 11 % 3.
  EXPECT_TRUE((Current() == Images{RendererFrame(png, 2, now), RendererFrame(jpeg, 2, now)}));
}

TEST_F(PictureLoading, PathsAreAnsweredAsLoaded) {
  LPWSTR from = nullptr, to = nullptr;
  EXPECT_EQ(pictures->GetPicturePaths(nullptr, &to), E_POINTER);
  EXPECT_EQ(pictures->GetPicturePaths(&from, nullptr), E_POINTER);
  EXPECT_EQ(CurrentPaths(), (Paths{kNone, kNone})) << "a new filter";
  // A relative path is answered, and fitted again later, as the full path it named.
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
  const HRESULT loaded = pictures->LoadPictures(L"quadrants.png", nullptr, 0);
  // The current folder belongs to the whole process, so it is put back before the result is
  // asserted. A failed load would otherwise leave later tests inside a folder about to be deleted.
  SetCurrentDirectoryW(previous);
  ASSERT_EQ(loaded, S_OK);
  EXPECT_EQ(CurrentPaths(), (Paths{png, kNone}));
  // The current folder is no longer the pictures' own, so the file can be found again only by its
  // full path.
  ASSERT_EQ(format->SetFrameFormat(32, 32, 24), S_OK);
  EXPECT_TRUE((Current().from == RendererFrame(png, 0, molvane::MakeFrameFormat(32, 32, 24))));
  ASSERT_EQ(pictures->LoadPictures(nullptr, nullptr, 2), S_OK);
  EXPECT_EQ(CurrentPaths(), (Paths{kNone, kNone}));
  EXPECT_TRUE(Current() == Images{}) << "no paths: two black images";
}

TEST_F(PictureLoading, TheStreamingThreadLoadsWithoutWaitingForItself) {
  ASSERT_EQ(control->SetDuration(0.2), S_OK);
  ASSERT_EQ(pictures->LoadPictures(png.c_str(), png.c_str(), 0), S_OK);
  // Means that the callback has not loaded yet. It is called for each sample, and the first result
  // replaces this value, so the load happens once.
  HRESULT fromCallback = E_PENDING;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    if (fromCallback != E_PENDING) return;
    // Shorter than the 30 s around the whole run, so a load that waits for its own thread is
    // reported under its own name first.
    Watchdog watchdog(20000, "LoadPictures on the streaming thread");
    fromCallback = pictures->LoadPictures(jpeg.c_str(), bmp.c_str(), 1);
  });
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  {
    Watchdog watchdog(30000, "the graph's run with a load inside its callback");
    ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  }
  EXPECT_EQ(fromCallback, S_OK);
  EXPECT_EQ(CurrentPaths(), (Paths{jpeg, bmp}));
  // No format is set in this test, so the pictures are fitted to the default one.
  const molvane::FrameFormat classic = molvane::kDefaultFrameFormat;
  EXPECT_TRUE((Current() == Images{RendererFrame(jpeg, 1, classic), RendererFrame(bmp, 1, classic)}));
}

}  // namespace
}  // namespace molvane::testing
