// IFileSourceFilter on the filter: .molvane files loaded through Load as a table of
// good files, read back through the stream and GetCurFile, and of bad ones, each
// refused with nothing changed; Load as a state change.
#include <dshow.h>

#include <utility>
#include <vector>

#include "grabber_graph.h"
#include "show_files.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// What a show can set, as the filter holds it.
struct Settings {
  LONG kind;
  // Both are in units of 100 ns, so 2.5 seconds is 25000000.
  REFERENCE_TIME duration, interval;
  LONG width, height;
  WORD bitCount;
  bool smooth;
  // The initialisers let a table row stop after smooth when it expects linear easing and no
  // softness.
  LONG easing = MOLVANE_EASING_LINEAR, softness = 0;
  // Compares every member. A member added to Settings has to be added here, in PrintTo and in Read
  // as well, or a change to it goes unnoticed.
  bool operator==(const Settings& other) const {
    return kind == other.kind && duration == other.duration && interval == other.interval &&
           width == other.width && height == other.height && bitCount == other.bitCount &&
           smooth == other.smooth && easing == other.easing && softness == other.softness;
  }
};

// GoogleTest finds this by its name and argument type and uses it to print both sides of a failed
// comparison as readable values.
void PrintTo(const Settings& settings, std::ostream* out) {
  *out << "kind " << settings.kind << ", duration " << settings.duration << ", interval " << settings.interval
       << ", " << settings.width << "x" << settings.height << "x" << settings.bitCount << ", smooth "
       << settings.smooth << ", easing " << settings.easing << ", softness " << settings.softness;
}

class ShowFileSource : public StreamTest {
 protected:
  // Runs before each test, and some tests call it again after TearDown to go on with a new filter.
  // The base part comes first because source is queried from filter_.
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_TRUE(folder.Made());
    ASSERT_EQ(filter_->QueryInterface(IID_IFileSourceFilter, &source), S_OK);
  }
  void TearDown() override {
    // Released ahead of the base's teardown, so that this fixture holds no reference to the filter
    // by then.
    source.Reset();
    StreamTest::TearDown();
  }

  // Gathers the settings from the stream's two views, its state and its frame format. The values
  // are listed in the order of the members of Settings, since the braces assign them by position.
  Settings Read() {
    const TransitionStream::State state = stream_->ReadState();
    const FrameFormat frame = stream_->Format();
    return {state.transitionKind, state.duration,
            state.frameInterval,  frame.width,
            frame.height,         static_cast<WORD>(frame.bitCount),
            state.smoothBlend,    static_cast<LONG>(state.easing),
            state.edgeSoftness};
  }

  // The path GetCurFile reports, or "(none)" for any result but S_OK. The caller owns the returned
  // string, so it is copied before it is freed.
  std::wstring CurrentFile() {
    LPOLESTR name = nullptr;
    if (source->GetCurFile(&name, nullptr) != S_OK) return L"(none)";
    std::wstring copy = name;
    CoTaskMemFree(name);
    return copy;
  }

  // Belongs to the fixture object and not to SetUp, so the files written stay available when a
  // test runs TearDown and SetUp again.
  ShowFolder folder;
  ComPtr<IFileSourceFilter> source;
};

// What a new filter holds before any load: 10 ms duration, 40 ms between frames (25 a second),
// 320x240 at 24 bits.
const Settings kDefaults = {CrossDissolve, 100000, 400000, 320, 240, 24, false};

TEST_F(ShowFileSource, GoodFilesSetWhatTheyGiveAndKeepTheRest) {
  struct Case {
    const char* text;
    Settings expected;
  };
  // The expected numbers follow from the units: 29.97 frames a second gives 10000000 / 29.97,
  // rounded to 333667, an interval of 0.029 seconds gives 290000, and a softness of 0.125 is held
  // as 125 thousandths. The rows also cover a kind given by number, CRLF line ends and a last line
  // without a line end.
  const Case cases[] = {
      {"# nothing but a comment\n", kDefaults},
      {"kind = cut\nduration = 2.5\nfps = 29.97\nsize = 640x360\nformat = rgb32\nsmooth = yes\n"
       "easing = ease-out\nsoftness = 0.125\n",
       {Cut, 25000000, 333667, 640, 360, 32, true, MOLVANE_EASING_OUT, 125}},
      {"kind = 3\r\ninterval = 0.029\r\n", {Black, 100000, 290000, 320, 240, 24, false}},
      {"format = rgb32", {CrossDissolve, 100000, 400000, 320, 240, 32, false}},
      {"size = 1x1", {CrossDissolve, 100000, 400000, 1, 1, 24, false}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    // A fresh filter for each file: what a file leaves out keeps a new filter's value.
    TearDown();
    SetUp();
    const std::wstring file = folder.Write(L"good.molvane", testCase.text);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(source->Load(file.c_str(), nullptr), S_OK);
    EXPECT_EQ(Read(), testCase.expected);

    // GetCurFile hands over two allocations, the name and the format block inside the media type.
    // The first is freed with CoTaskMemFree, the second with FreeMediaType.
    LPOLESTR name = nullptr;
    AM_MEDIA_TYPE type = {};
    ASSERT_EQ(source->GetCurFile(&name, &type), S_OK);
    EXPECT_STREQ(name, file.c_str());
    CoTaskMemFree(name);
    EXPECT_EQ(type.majortype, MEDIATYPE_Video);
    EXPECT_EQ(type.subtype, testCase.expected.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24);
    // An assertion that stops the test, because the cast below is valid only for a VIDEOINFOHEADER
    // format block.
    ASSERT_EQ(type.formattype, FORMAT_VideoInfo);
    const auto* video = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    EXPECT_EQ(video->bmiHeader.biWidth, testCase.expected.width);
    EXPECT_EQ(video->bmiHeader.biHeight, testCase.expected.height);
    EXPECT_EQ(video->AvgTimePerFrame, testCase.expected.interval);
    FreeMediaType(type);
  }
}

TEST_F(ShowFileSource, BadFilesAreRefusedWithTheLineNamedAndNothingChanged) {
  // The settings in force before the bad files differ from the defaults in kind, duration and
  // size. A refused load that fell back to the defaults would therefore show, as would one that
  // kept the "kind = black" some of the bad files begin with.
  const std::wstring first = folder.Write(L"first.molvane", "kind = cut\nduration = 1\nsize = 64x48\n");
  ASSERT_EQ(source->Load(first.c_str(), nullptr), S_OK);
  const Settings loaded = Read();

  struct Case {
    const char* label;
    std::wstring file;
    HRESULT expected;
    const char* debugLine;  // what the debug output says, or null
  };
  const Case cases[] = {
      {"an unknown key", folder.Write(L"bad1.molvane", "kind = black\ncolour = red\n"), E_INVALIDARG,
       "bad1.molvane(2): has an unknown key \"colour\""},
      {"a bad value after good ones",
       folder.Write(L"bad2.molvane", "# fine\nkind = black\nsize = 1280x720\nduration = soon\n"),
       E_INVALIDARG, "bad2.molvane(4): duration: \"soon\""},
      {"a size past the largest", folder.Write(L"bad3.molvane", "size = 9000x9000"), E_INVALIDARG,
       "bad3.molvane(1)"},
      {"a line that is not UTF-8", folder.Write(L"bad4.molvane", "kind = black\nfrom = \xff.png\n"),
       E_INVALIDARG, "bad4.molvane(2)"},
      {"a missing file", folder.Path() + L"absent.molvane", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
       nullptr},
      {"a missing folder", folder.Path() + L"absent\\show.molvane", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
       nullptr},
      {"a folder", folder.Path(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), nullptr},
      {"a file too large to be a show",
       folder.Write(L"large.molvane", std::string(kLargestShowFileBytes + 1, '#')),
       HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), nullptr},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    DebugOutput output;
    EXPECT_EQ(source->Load(testCase.file.c_str(), nullptr), testCase.expected);
    if (testCase.debugLine) {
      // Looks for a part of the output, so a row may give just the file and line, as the one for
      // bad3.molvane does.
      EXPECT_NE(output.Text().find(testCase.debugLine), std::string::npos) << output.Text();
    }
    EXPECT_EQ(Read(), loaded);
    EXPECT_EQ(CurrentFile(), first) << "the file in force stays the last one loaded";
  }
  EXPECT_EQ(source->Load(nullptr, nullptr), E_POINTER);
  LPOLESTR name = nullptr;
  EXPECT_EQ(source->GetCurFile(nullptr, nullptr), E_POINTER);
  // A new filter is needed here, since the one above still has first.molvane in force.
  TearDown();
  SetUp();
  EXPECT_EQ(source->GetCurFile(&name, nullptr), E_FAIL) << "nothing loaded yet";
  EXPECT_EQ(name, nullptr);
}

// The record IPersistStream saves: every setting and both images' bytes.
std::vector<BYTE> SavedRecord(TransitionFilter* filter) {
  ComPtr<IPersistStream> persist;
  ComPtr<IStream> stream;
  EXPECT_EQ(filter->QueryInterface(IID_IPersistStream, &persist), S_OK);
  // TRUE ties the memory to the stream, which frees it on its last release. The bytes are
  // therefore copied into the vector while the stream is still held.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  if (!persist || !stream || FAILED(persist->Save(stream.Get(), FALSE))) return {};
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream.Get(), &memory);
  // The length comes from the stream, because the memory block behind it can be larger than what
  // was written.
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
  std::vector<BYTE> record(bytes, bytes + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return record;
}

// Both paths of the filter, from and to, with "(none)" standing for a null one. The strings are
// copied before they are freed, and CoTaskMemFree accepts null.
std::pair<std::wstring, std::wstring> PicturePaths(TransitionFilter* filter) {
  LPWSTR from = nullptr, to = nullptr;
  EXPECT_EQ(filter->GetPicturePaths(&from, &to), S_OK);
  std::pair<std::wstring, std::wstring> paths(from ? from : L"(none)", to ? to : L"(none)");
  CoTaskMemFree(from);
  CoTaskMemFree(to);
  return paths;
}

// The pictures a file names are found beside it; a picture that fails leaves every
// setting and both images as they were, whether they came from files or from
// SetImages, even when the file also asked for a new format.
TEST_F(ShowFileSource, PicturesBesideTheFileLoadAndOneThatFailsChangesNothing) {
  const std::wstring blue = folder.Picture(L"blue.bmp", 64, 48, 255, 0, 0);
  const std::wstring red = folder.Picture(L"red.bmp", 64, 48, 0, 0, 255);
  ASSERT_FALSE(blue.empty() || red.empty());
  const std::wstring good =
      folder.Write(L"pictures.molvane", "from = blue.bmp\nto = red.bmp\nfit = stretch\n");
  ASSERT_EQ(source->Load(good.c_str(), nullptr), S_OK);
  // The file gives bare names, while the filter reports the full paths in the show file's own
  // folder.
  EXPECT_EQ(PicturePaths(filter_), std::make_pair(blue, red));
  EXPECT_TRUE(stream_->ReadState().hasFromImage && stream_->ReadState().hasToImage);

  // Fails as late as it can: the size, the kind and the first picture are all good, and just the
  // second picture is absent. Whatever was applied on the way to it would show up in the record.
  const std::wstring missing =
      folder.Write(L"missing.molvane", "size = 64x48\nkind = black\nfrom = blue.bmp\nto = absent.bmp\n");
  const std::vector<BYTE> grey(kFrameBytes, 0x80);
  struct Case {
    const char* label;
    bool setImages;  // the images in force come from SetImages, not from files
  };
  // The rows share one filter and build on each other. The second replaces the pictures loaded
  // from files with grey images, so a blue.bmp left behind by the failed load would differ from
  // what was in force.
  for (const Case& testCase : {Case{"pictures loaded by path", false}, Case{"images from SetImages", true}}) {
    SCOPED_TRACE(testCase.label);
    if (testCase.setImages) {
      ASSERT_EQ(filter_->SetImages(grey.data(), grey.data()), S_OK);
    }
    // Taken after SetImages, so that each row compares with the images it has just put in force.
    const std::vector<BYTE> before = SavedRecord(filter_);
    const auto pathsBefore = PicturePaths(filter_);
    EXPECT_EQ(source->Load(missing.c_str(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes of both
    // images.
    EXPECT_TRUE(SavedRecord(filter_) == before) << "a setting or an image changed";
    EXPECT_EQ(PicturePaths(filter_), pathsBefore);
    // SetImages does not count as loading a file, so the name stays that of the last good load in
    // both rows.
    EXPECT_EQ(CurrentFile(), good);
  }
}

// The file asks for another kind and a duration of 2000000 units, both unlike the defaults, so
// comparing with kDefaults reveals a load that took effect in part.
TEST_F(ShowFileSource, LoadIsAStateChangeRefusedWhileConnectedOrRunning) {
  const std::wstring file = folder.Write(L"show.molvane", "kind = black\nduration = 0.2\n");
  ComPtr<IBaseFilter> base;
  ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &base), S_OK);
  GrabberGraph graph;
  ASSERT_EQ(graph.Build(base.Get()), S_OK) << graph.FailedStep();
  EXPECT_EQ(source->Load(file.c_str(), nullptr), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(Read(), kDefaults);
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  // The filter is now both connected and not stopped, and the error for not being stopped is the
  // one that comes back.
  EXPECT_EQ(source->Load(file.c_str(), nullptr), VFW_E_NOT_STOPPED);
  graph.Stop();
  EXPECT_EQ(Read(), kDefaults);
  // A refused load leaves no file name behind either.
  EXPECT_EQ(CurrentFile(), L"(none)");
}

}  // namespace
}  // namespace molvane::testing
