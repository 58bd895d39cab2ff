// The renderer's graph and outputs, run for real through Wine's Sample Grabber, AVI Mux
// and Null Renderer, with a stand-in source that pushes known frames the way the
// Molvane filter does.
#include "render_graph.h"

#include <gtest/gtest.h>

#include "avi_reader.h"
#include "com_test.h"
#include "graph_report.h"
#include "outputs.h"
#include "pattern_source.h"
#include "pending_file.h"
#include "png_writer.h"
#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using molvane::testing::AviFile;
using molvane::testing::ComPtr;
using molvane::testing::ComTest;
using molvane::testing::DecodePicture;
using molvane::testing::FileExists;
using molvane::testing::PatternSource;
using molvane::testing::TemporaryFolder;
using molvane::testing::Wic;

// A REFERENCE_TIME counts units of 100 ns, so five frames span 2000000 units. The same interval
// must come back from the AVI as 40000 microseconds a frame and 25 frames a second.
constexpr REFERENCE_TIME kInterval = 400000;  // 40 ms
constexpr int kFrames = 5;

// Builds frames that can be told apart and whose layout shows. Each byte is its position times 7,
// shifted by 31 for each frame and by 101 for each seed, so a repeated or swapped frame, a moved
// byte or an upside-down picture compares unequal.
std::vector<Frame> Pattern(int count, int seed = 0) {
  std::vector<Frame> frames;
  for (int index = 0; index < count; ++index) {
    Frame frame(kFrameBytes);
    for (std::size_t byte = 0; byte < kFrameBytes; ++byte) {
      // The cast keeps the low eight bits: byte 100 of frame 2 is 700 + 62 = 762, stored as 250.
      // The steps tell apart the five frames used here for seeds 0 and 1, but frame 5 of seed 1
      // would equal frame 0 of seed 0, since 5 * 31 + 101 is 256. Check this before raising
      // kFrames.
      frame[byte] = static_cast<std::uint8_t>(byte * 7 + index * 31 + seed * 101);
    }
    frames.push_back(frame);
  }
  return frames;
}

// The fixture keeps what the last Render found (the error text, the frame count, the allocator) in
// members, because the outputs and the graph are gone by the time a test looks. Tests that call
// Render in a loop clear error_ themselves.
class RenderGraphRun : public ComTest {
 protected:
  // Builds and runs the graph into the outputs of options; commits them when asked.
  HRESULT Render(const OutputRequest& options, bool commit, std::string* description = nullptr) {
    // Declared before the tap, whose callback holds it by reference, so that it is destroyed after
    // the tap. Leaving Render without Commit destroys it uncommitted, and that is the path
    // NothingIsLeftWithoutACommit checks.
    RenderOutputs outputs(factory_.Get(), options, kFrames);
    HRESULT result = outputs.Open(&error_);
    if (FAILED(result)) return result;
    ComPtr<IBaseFilter> source;
    ComPtr<FrameTap> tap;
    // A plain pointer of the concrete type is kept beside source because UsesOwnAllocator is asked
    // of the PatternSource, while the graph is given an IBaseFilter.
    auto* pattern = new PatternSource(Pattern(kFrames), kInterval);
    source.Attach(pattern);
    // The callback returns what TakeFrame answered, so an output that cannot take a frame makes
    // the tap fail. Render picks that up below through FirstFailure.
    tap.Attach(new FrameTap([&outputs](int index, long long start, const std::uint8_t* frame) {
      return outputs.TakeFrame(index, start, frame);
    }));
    {
      // The graph lives in its own block so that it is taken apart before the tap's results are
      // read and before Commit puts the files in place.
      RenderGraph graph;
      result = graph.Build({source.Get(), tap.Get(), outputs.AviSink(), outputs.EncodedSource()}, &error_);
      if (FAILED(result)) return result;
      // The description and the allocator are read between Build and Run: the connections exist by
      // then, and the graph does not outlive this block.
      if (description != nullptr) *description = DescribeGraph(graph.Graph());
      sourceOwnAllocator_ = pattern->UsesOwnAllocator();
      if (FAILED(result = graph.Run({}, &error_))) return result;
    }
    // Set before Commit, so a commit that fails still leaves the count of a run that succeeded.
    // When Open, Build or Run fails, this line is not reached and the member keeps its earlier
    // value.
    framesSeen_ = tap->FramesSeen();
    // Checked even though Run succeeded, so that outputs which missed a frame are not committed.
    if (FAILED(result = tap->FirstFailure())) return result;
    return commit ? outputs.Commit(&error_) : S_OK;
  }

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_ = Wic();
  TemporaryFolder folder_;
  std::string error_;
  int framesSeen_ = 0;
  bool sourceOwnAllocator_ = false;  // the source's connection, as the last Render built it
};

// Writes the known frames to an uncompressed AVI, parses the file and compares headers and pixels.
// The codec matters: only stored as they are can the frames be compared byte for byte.
TEST_F(RenderGraphRun, AviHoldsEveryFrameUncompressed) {
  OutputRequest options;
  options.outPath = folder_.File(L"transition.avi");
  options.codec = &kUncompressed;
  std::string description;
  ASSERT_EQ(Render(options, true, &description), S_OK) << error_;
  EXPECT_EQ(framesSeen_, kFrames);
  EXPECT_TRUE(sourceOwnAllocator_) << "the source's peer takes our allocator";

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(molvane::testing::ReadWholeFile(Utf8(options.outPath), &bytes));
  AviFile avi;
  std::string problem;
  ASSERT_TRUE(molvane::testing::ParseAvi(bytes, &avi, &problem)) << problem;
  EXPECT_EQ(avi.width, 320u);
  EXPECT_EQ(avi.height, 240u);
  EXPECT_EQ(avi.totalFrames, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(avi.microSecondsPerFrame, 40000u);
  EXPECT_EQ(avi.streamType, "vids");
  // The next line divides by the scale, so a zero ends the test here. The rate expected is
  // 10000000 / 400000 = 25.
  ASSERT_NE(avi.scale, 0u);
  EXPECT_DOUBLE_EQ(double(avi.rate) / avi.scale, 25.0);
  EXPECT_EQ(avi.length, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(avi.formatWidth, 320);
  EXPECT_EQ(avi.formatHeight, 240);
  EXPECT_EQ(avi.bitCount, 24);
  EXPECT_EQ(avi.compression, 0u) << "BI_RGB";
  const std::vector<Frame> expected = Pattern(kFrames);
  // An assertion rather than an expectation, because the loop indexes avi.frames by the expected
  // count and would read past the end of a shorter file.
  ASSERT_EQ(avi.frames.size(), expected.size());
  for (int index = 0; index < kFrames; ++index) {
    // The comparison sits inside EXPECT_TRUE so that a mismatch reports the frame's number and not
    // its bytes.
    EXPECT_TRUE(avi.frames[index] == expected[index]) << "frame " << index;
  }
  EXPECT_EQ(folder_.List(), std::vector<std::wstring>{L"transition.avi"}) << "no temporary file left";

  EXPECT_NE(description.find("filter \"AVI Mux\""), std::string::npos) << description;
  EXPECT_NE(description.find("Video / RGB24 / VideoInfo, 320 x 240, 24 bits"), std::string::npos)
      << description;
  EXPECT_NE(description.find("-> \"File Sink\".\"In\""), std::string::npos) << description;
  // One whole frame: 320 * 240 * 3 = 230400 bytes. A row of 960 bytes is already a multiple of
  // four, so it needs no padding.
  EXPECT_NE(description.find("buffer(s) of 230400 bytes"), std::string::npos) << description;
}

// Asks for no AVI, only PNGs and a sheet. The PNGs are decoded and turned back into frames, so the
// comparison covers the row order and the channel order as well as the picture size.
TEST_F(RenderGraphRun, FramesAndSheetThroughTheNullRenderer) {
  OutputRequest options;
  options.framesDirectory = folder_.File(L"frames");
  options.sheetPath = folder_.File(L"sheet.png");
  ASSERT_EQ(Render(options, true), S_OK) << error_;
  const std::vector<Frame> expected = Pattern(kFrames);
  for (int index = 0; index < kFrames; ++index) {
    Bitmap decoded;
    ASSERT_EQ(DecodePicture(RenderOutputs::FramePath(options.framesDirectory, index), &decoded), S_OK)
        << index;
    EXPECT_EQ(decoded.width, kFrameWidth);
    EXPECT_EQ(decoded.height, kFrameHeight);
    EXPECT_TRUE(FrameFromBitmap(decoded) == expected[index]) << "frame " << index;
  }
  // Frames are numbered from 0, so kFrames is the first number past the last one, and a file there
  // would be a frame too many.
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(options.framesDirectory, kFrames)));
  Bitmap sheet;
  ASSERT_EQ(DecodePicture(options.sheetPath, &sheet), S_OK);
  // The expected size comes from ContactSheet itself, so this ties the file to that layout without
  // fixing the layout's numbers here.
  EXPECT_EQ(sheet.width, ContactSheet::WidthFor(kFrames));
  EXPECT_EQ(sheet.height, ContactSheet::HeightFor(kFrames));
  EXPECT_EQ(folder_.List(), (std::vector<std::wstring>{L"frames", L"sheet.png"}));
}

// All three outputs take their frames and the run succeeds, yet the folder must be empty
// afterwards. The frames folder itself must be gone too, not only the files in it.
TEST_F(RenderGraphRun, NothingIsLeftWithoutACommit) {
  OutputRequest options;
  options.outPath = folder_.File(L"transition.avi");
  options.framesDirectory = folder_.File(L"frames");
  options.sheetPath = folder_.File(L"sheet.png");
  ASSERT_EQ(Render(options, false), S_OK) << error_;
  EXPECT_TRUE(folder_.List().empty());
}

// A graph onto a file that fills after limit bytes, as a full disk does. With late, each
// frame the tap takes after the failure goes to the mux only once the run has stopped the
// file sink (the graph stops the mux with it, before the sources), or after 2 s.
struct FullFileRun {
  // What the last step reached returned: creating the sink, building the graph or running it.
  HRESULT result = S_OK;
  // The stream's own first failure, kept apart from result so that a test can see the run ended
  // with the very error the write met.
  HRESULT sinkFailure = S_OK;
  DWORD milliseconds = 0;
  std::vector<HRESULT> deliveries;  // what each delivery to the mux answered
};

// Wires the graph by hand instead of through RenderOutputs, so that the file gets a size limit and
// the tap's callback can hold a frame back. The callback captures run and sink by reference, and
// both are declared before the tap.
FullFileRun RunOntoAFullFile(const std::wstring& path, ULONGLONG limit, bool late, std::string* error) {
  FullFileRun run;
  FileSinkFilter* created = nullptr;
  // A sink that cannot be created returns at once, with no deliveries and sinkFailure still S_OK.
  if (FAILED(run.result = FileSinkFilter::Create(path, &created, limit))) return run;
  ComPtr<FileSinkFilter> sink(created);
  VIDEOINFOHEADER format;
  ComPtr<EncodedFrameSource> encoded(
      new EncodedFrameSource(VideoMediaType(kUncompressed, kDefaultFrameFormat, kInterval, &format),
                             static_cast<long>(kFrameBytes), kUncompressed.displayName));
  ComPtr<IBaseFilter> source(new PatternSource(Pattern(kFrames), kInterval));
  ComPtr<FrameTap> tap(new FrameTap([&](int index, long long, const std::uint8_t* frame) {
    FILTER_STATE state = State_Running;
    // The wait applies only with late and only once the stream has failed, so frames before the
    // failure go straight on. A hundred turns of 20 ms bound it, so a run that never stops the
    // sink cannot hang the test.
    for (int wait = 0; late && FAILED(sink->Stream().FirstFailure()) && wait < 100 && state != State_Stopped;
         ++wait) {
      Sleep(20);
      // A timeout of 0 makes GetState answer at once instead of waiting for a state change, which
      // leaves the loop's count as the only limit.
      sink->GetState(0, &state);
    }
    // The answer is both recorded and returned, so the tap treats a failed delivery as its own
    // failure, as it does with RenderOutputs.
    run.deliveries.push_back(encoded->Deliver(index, frame, kFrameBytes));
    return run.deliveries.back();
  }));
  const DWORD started = GetTickCount();
  {
    // The block ends before the clock is read, so the time covers taking the graph apart as well,
    // and a teardown that drags shows up in milliseconds.
    RenderGraph graph;
    run.result = graph.Build({source.Get(), tap.Get(), sink.Get(), encoded.Get()}, error);
    if (SUCCEEDED(run.result)) run.result = graph.Run({}, error);
  }
  run.milliseconds = GetTickCount() - started;
  // Read before Close, so that it reports a failure of the run and not one met while closing.
  run.sinkFailure = sink->Stream().FirstFailure();
  sink->Stream().Close();
  return run;
}

TEST_F(RenderGraphRun, AWriteThatFailsEndsTheRunAtOnce) {
  // The run ends with the failure rather than stalling, and the graph comes apart (the
  // mux, told of the failure, must still stop).
  const ULONGLONG limits[] = {1000, 300000, 700000};
  // A frame is 230400 bytes, so the limits fail at different points: 1000 cannot hold one frame,
  // 300000 holds one but not two (460800), and 700000 holds three (691200) but not four.
  for (const ULONGLONG limit : limits) {
    SCOPED_TRACE(std::to_string(limit) + " bytes");
    const FullFileRun run = RunOntoAFullFile(folder_.File(L"full.avi"), limit, false, &error_);
    EXPECT_EQ(run.result, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) << error_;
    EXPECT_EQ(run.sinkFailure, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    // The error code alone does not show how soon the run ended. Staying under half the stall
    // timeout shows that the failure ended it.
    EXPECT_LT(run.milliseconds, kStallTimeoutMilliseconds / 2) << "ended by the failure, not a stall";
  }
}

// With room for 300000 bytes the first frame fits and the second does not, so there is a good
// delivery, a failure and a later frame to hold back.
TEST_F(RenderGraphRun, AFrameOnItsWayWhenTheRunFailsNeverReachesTheStoppedMux) {
  // The frame after the failure comes once the run has seen it and begun to stop: Wine's
  // mux, handed it once stopped, would write it through the stream it let go of.
  const FullFileRun run = RunOntoAFullFile(folder_.File(L"full.avi"), 300000, true, &error_);
  EXPECT_EQ(run.result, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) << error_;
  // With at least two entries, front and back are different deliveries and neither reads an empty
  // vector.
  ASSERT_GE(run.deliveries.size(), 2u);
  EXPECT_EQ(run.deliveries.front(), S_OK);
  // S_FALSE is a success code, so a test with SUCCEEDED or FAILED could not tell a dropped frame
  // from a delivered one. The exact value is compared.
  EXPECT_EQ(run.deliveries.back(), S_FALSE) << "dropped: the run was ending";
}

TEST_F(RenderGraphRun, AFramesFolderWithFramesNeedsOverwrite) {
  const std::wstring folder = folder_.File(L"frames");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Frame 0 would be overwritten by the new run, while frame 9 lies beyond its last frame, 4.
  // Together they give the count of 2 in the message.
  for (const int index : {0, 9}) {
    ASSERT_EQ(molvane::testing::EncodePicture(RenderOutputs::FramePath(folder, index),
                                              GUID_ContainerFormatPng, Bitmap(2, 2)),
              S_OK);
  }
  OutputRequest options;
  options.framesDirectory = folder;
  EXPECT_EQ(Render(options, true), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_NE(error_.find("already holds frame files (2): add --overwrite"), std::string::npos) << error_;
  // The refused run would have written frame 1, so its absence shows that the folder was not
  // touched.
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(folder, 1)));

  options.overwrite = true;
  ASSERT_EQ(Render(options, true), S_OK) << error_;
  for (int index = 0; index < kFrames; ++index)
    EXPECT_TRUE(FileExists(RenderOutputs::FramePath(folder, index)));
  // Overwriting replaces the set, not just equal numbers: a leftover frame 9 would look like part
  // of the new sequence.
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(folder, 9))) << "the earlier run's last frame is gone";
}

// Whether a frames folder holds exactly these frames, as PNGs.
::testing::AssertionResult HoldsFrames(const std::wstring& folder, const std::vector<Frame>& frames) {
  const std::vector<std::wstring> names = TemporaryFolder::ListOf(folder);
  // Comparing the counts first catches files of any kind that do not belong, which the loop over
  // the expected paths would not notice.
  if (names.size() != frames.size())
    return ::testing::AssertionFailure() << names.size() << " files, not " << frames.size();
  for (std::size_t index = 0; index < frames.size(); ++index) {
    Bitmap decoded;
    const std::wstring path = RenderOutputs::FramePath(folder, static_cast<int>(index));
    if (DecodePicture(path, &decoded) != S_OK) return ::testing::AssertionFailure() << "no " << Utf8(path);
    if (FrameFromBitmap(decoded) != frames[index])
      return ::testing::AssertionFailure() << "another frame " << index;
  }
  return ::testing::AssertionSuccess();
}

// Two runs writing into one frames folder at once, their frames in turn: each commit puts
// its own run's frames in place, whole, or (a folder the other filled, without
// --overwrite) nothing.
TEST_F(RenderGraphRun, TwoRunsIntoOneFramesFolderNeverMix) {
  // At the same index the two patterns differ in every byte by 101, so a single frame from the
  // other run is enough to fail HoldsFrames.
  const std::vector<Frame> frames[2] = {Pattern(kFrames), Pattern(kFrames, 1)};
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "with --overwrite" : "without --overwrite");
    OutputRequest options;
    options.framesDirectory = folder_.File(overwrite ? L"replaced" : L"kept");
    options.overwrite = overwrite;
    // Both are opened while the folder holds no frames, so both pass Open even without overwrite.
    // The second can meet the first one's frames only at its own Commit.
    RenderOutputs first(factory_.Get(), options, kFrames), second(factory_.Get(), options, kFrames);
    ASSERT_EQ(first.Open(&error_), S_OK) << error_;
    ASSERT_EQ(second.Open(&error_), S_OK) << error_;
    for (int index = 0; index < kFrames; ++index) {
      ASSERT_EQ(first.TakeFrame(index, index * kInterval, frames[0][index].data()), S_OK);
      ASSERT_EQ(second.TakeFrame(index, index * kInterval, frames[1][index].data()), S_OK);
    }
    ASSERT_EQ(first.Commit(&error_), S_OK) << error_;
    EXPECT_TRUE(HoldsFrames(options.framesDirectory, frames[0]));
    error_.clear();
    const HRESULT result = second.Commit(&error_);
    if (overwrite) {
      EXPECT_EQ(result, S_OK) << error_;
      EXPECT_TRUE(HoldsFrames(options.framesDirectory, frames[1]));
    } else {
      EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
      // The whole message is compared, and its count of 5 is the number of frames the first run
      // has just committed.
      EXPECT_EQ(error_, "the frames folder '" + Utf8(options.framesDirectory) +
                            "' already holds frame files (5): add --overwrite to replace them");
      EXPECT_TRUE(HoldsFrames(options.framesDirectory, frames[0]));
    }
  }
  EXPECT_EQ(folder_.List(), (std::vector<std::wstring>{L"kept", L"replaced"})) << "no temporary left";
}

// A commit that cannot put one file in place (an earlier frame or video a viewer holds
// open) takes back everything it moved: the earlier outputs stay as they were.
TEST_F(RenderGraphRun, ACommitThatFailsLeavesEveryOutputAsItWas) {
  const std::wstring folder = folder_.File(L"frames"), avi = folder_.File(L"transition.avi");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Twice as many as the new run's five, so the commit has both frames to replace (0 to 4) and
  // frames to remove (5 to 9), and must be able to undo either.
  constexpr int kEarlierFrames = 10;
  for (int index = 0; index < kEarlierFrames; ++index) {
    ASSERT_EQ(molvane::testing::EncodePicture(RenderOutputs::FramePath(folder, index),
                                              GUID_ContainerFormatPng, Bitmap(2, 2)),
              S_OK);
  }
  const std::vector<std::uint8_t> earlierVideo = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  ASSERT_EQ(WriteWholeFile(avi, earlierVideo), S_OK);
  const std::vector<std::wstring> earlierFrames = TemporaryFolder::ListOf(folder);
  // Holds a frame first and the video second. The second pass starts from the same earlier files
  // only because the first left them as they were.
  for (const std::wstring& held : {RenderOutputs::FramePath(folder, 3), avi}) {
    SCOPED_TRACE(Utf8(held));
    OutputRequest options;
    options.framesDirectory = folder;
    options.outPath = avi;
    options.codec = &kUncompressed;
    options.overwrite = true;
    // FILE_SHARE_DELETE is left out, so Windows refuses to rename or delete the file while this
    // handle is open, though others may still read it.
    HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    error_.clear();
    const HRESULT result = Render(options, true);
    // Closed before the checks, so that an assertion which leaves the test early does not leave
    // the file held.
    CloseHandle(file);
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(framesSeen_, kFrames) << "the run itself succeeded";
    EXPECT_NE(error_.find("cannot write '" + Utf8(held == avi ? avi : folder) + "'"), std::string::npos)
        << error_;
    EXPECT_EQ(TemporaryFolder::ListOf(folder), earlierFrames);
    for (int index = 0; index < kEarlierFrames; ++index) {
      Bitmap decoded;
      ASSERT_EQ(DecodePicture(RenderOutputs::FramePath(folder, index), &decoded), S_OK) << index;
      // The earlier pictures are 2 pixels wide and a new frame is 320, so the width tells which
      // one is in place.
      EXPECT_EQ(decoded.width, 2) << "the earlier frame " << index;
    }
    std::vector<std::uint8_t> video;
    ASSERT_TRUE(molvane::testing::ReadWholeFile(Utf8(avi), &video));
    EXPECT_EQ(video, earlierVideo);
    EXPECT_EQ(folder_.List(), (std::vector<std::wstring>{L"frames", L"transition.avi"}))
        << "no temporary left";
  }
}

// The temporaries a writer that no longer runs left go, by the writer each names: one
// that ended, and one whose process id another process has now. A running writer's stay,
// and so do files of any other name.
TEST(StalePartials, GoOnlyWithTheirWriter) {
  // Joins the two 32-bit halves of the creation time into one number. Windows gives process ids
  // out again, so the id and this time together tell one process from a later one with the same
  // id.
  const auto creationTime = [](HANDLE process) {
    FILETIME created, exited, kernel, user;
    EXPECT_TRUE(GetProcessTimes(process, &created, &exited, &kernel, &user));
    return (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  };
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION ended = {};
  // An array and not a literal, because CreateProcessW may write into the command line it is
  // given.
  wchar_t command[] = L"cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &ended));
  ASSERT_EQ(WaitForSingleObject(ended.hProcess, 30000), WAIT_OBJECT_0);
  // Read while the handle is still open, since an ended process can be asked for its times only
  // through a handle.
  const ULONGLONG endedTime = creationTime(ended.hProcess);
  CloseHandle(ended.hThread);
  CloseHandle(ended.hProcess);
  const DWORD self = GetCurrentProcessId();
  const ULONGLONG selfTime = creationTime(GetCurrentProcess());

  // The row with selfTime + 1 is a live process id with another creation time, as after an id is
  // reused, and must go. The last four names only resemble a partial's, by a missing part, a
  // letter among the digits or an added extension, and must stay.
  const struct {
    std::wstring name;
    bool folder, stays;
  } cases[] = {
      {PartialName(ended.dwProcessId, endedTime, 1), false, false},
      {PartialName(ended.dwProcessId, endedTime, 2), true, false},
      {PartialName(0x7ffffff0, endedTime, 1), false, false},  // no such process
      {PartialName(self, selfTime + 1, 1), false, false},
      {PartialName(self, selfTime, 1), false, true},
      {PartialName(self, selfTime, 2), true, true},
      {L"transition.avi.partial", false, true},
      {L"molvane-notes.partial", false, true},
      {L"molvane-1g-2-3.partial", false, true},
      {L"molvane-12-34-5.partial.txt", false, true},
  };
  TemporaryFolder folder;
  for (const auto& entry : cases) {
    const std::wstring path = folder.File(entry.name);
    if (entry.folder) {
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
      // The file inside makes the folder one that a plain RemoveDirectory would refuse, so the
      // removal must empty it first.
      ASSERT_EQ(WriteWholeFile(RenderOutputs::FramePath(path, 0), {1, 2, 3}), S_OK);
    } else {
      ASSERT_EQ(WriteWholeFile(path, {1, 2, 3}), S_OK);
    }
  }
  RemoveStalePartials(folder.Path() + L"\\");
  for (const auto& entry : cases)
    EXPECT_EQ(FileExists(folder.File(entry.name)), entry.stays) << Utf8(entry.name);
}

// The number is padded to four digits, and separators at the end shrink to one of the kind
// written. A folder without one at the end takes the kind it uses inside: a/fr goes on with a
// slash, fr with a backslash.
TEST(FramePath, OneSeparatorAsTheUserWroteIt) {
  const struct {
    const wchar_t* folder;
    const wchar_t* path;
  } cases[] = {
      {L"fr", L"fr\\frame-0003.png"},
      {L"fr\\", L"fr\\frame-0003.png"},
      {L"fr/", L"fr/frame-0003.png"},
      {L"a/fr", L"a/fr/frame-0003.png"},
      {L"C:\\a\\fr", L"C:\\a\\fr\\frame-0003.png"},
      {L"fr//", L"fr/frame-0003.png"},
      {L"/", L"/frame-0003.png"},
      {L"C:\\", L"C:\\frame-0003.png"},
  };
  for (const auto& entry : cases) EXPECT_EQ(RenderOutputs::FramePath(entry.folder, 3), entry.path);
}

TEST_F(RenderGraphRun, AnUnwritableOutputFailsBeforeTheRun) {
  const struct {
    // A pointer to member lets each row set just one output, so a failure belongs to that output
    // alone.
    std::wstring OutputRequest::*field;
    const wchar_t* path;
  } cases[] = {
      {&OutputRequest::outPath, L"missing\\transition.avi"},
      {&OutputRequest::sheetPath, L"missing\\sheet.png"},
      {&OutputRequest::framesDirectory, L"missing\\frames"},
  };
  for (const auto& entry : cases) {
    OutputRequest options;
    options.*entry.field = folder_.File(entry.path);
    error_.clear();
    EXPECT_TRUE(FAILED(Render(options, true)));
    EXPECT_NE(error_.find(Utf8(folder_.File(L"missing"))), std::string::npos) << error_;
    // Render assigns the count only after a successful run, so it keeps its initial 0 through all
    // the cases.
    EXPECT_EQ(framesSeen_, 0);
    EXPECT_TRUE(folder_.List().empty());
  }
}

}  // namespace
}  // namespace molvane::render
