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

constexpr REFERENCE_TIME kInterval = 400000;  // 40 ms
constexpr int kFrames = 5;

std::vector<Frame> Pattern(int count) {
  std::vector<Frame> frames;
  for (int index = 0; index < count; ++index) {
    Frame frame(kFrameBytes);
    for (std::size_t byte = 0; byte < kFrameBytes; ++byte) {
      frame[byte] = static_cast<std::uint8_t>(byte * 7 + index * 31);
    }
    frames.push_back(frame);
  }
  return frames;
}

class RenderGraphRun : public ComTest {
 protected:
  // Builds and runs the graph into the outputs of options; commits them when asked.
  HRESULT Render(const OutputRequest& options, bool commit, std::string* description = nullptr) {
    RenderOutputs outputs(factory_.Get(), options, kFrames);
    HRESULT result = outputs.Open(&error_);
    if (FAILED(result)) return result;
    ComPtr<IBaseFilter> source;
    ComPtr<FrameTap> tap;
    source.Attach(new PatternSource(Pattern(kFrames), kInterval));
    tap.Attach(new FrameTap([&outputs](int index, long long start, const std::uint8_t* frame) {
      return outputs.TakeFrame(index, start, frame);
    }));
    {
      RenderGraph graph;
      result = graph.Build({source.Get(), tap.Get(), outputs.AviSink(), outputs.EncodedSource()}, &error_);
      if (FAILED(result)) return result;
      if (description != nullptr) *description = DescribeGraph(graph.Graph());
      if (FAILED(result = graph.Run({}, &error_))) return result;
    }
    framesSeen_ = tap->FramesSeen();
    if (FAILED(result = tap->FirstFailure())) return result;
    return commit ? outputs.Commit(&error_) : S_OK;
  }

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_ = Wic();
  TemporaryFolder folder_;
  std::string error_;
  int framesSeen_ = 0;
};

TEST_F(RenderGraphRun, AviHoldsEveryFrameUncompressed) {
  OutputRequest options;
  options.outPath = folder_.File(L"transition.avi");
  options.codec = &kUncompressed;
  std::string description;
  ASSERT_EQ(Render(options, true, &description), S_OK) << error_;
  EXPECT_EQ(framesSeen_, kFrames);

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
  ASSERT_NE(avi.scale, 0u);
  EXPECT_DOUBLE_EQ(double(avi.rate) / avi.scale, 25.0);
  EXPECT_EQ(avi.length, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(avi.formatWidth, 320);
  EXPECT_EQ(avi.formatHeight, 240);
  EXPECT_EQ(avi.bitCount, 24);
  EXPECT_EQ(avi.compression, 0u) << "BI_RGB";
  const std::vector<Frame> expected = Pattern(kFrames);
  ASSERT_EQ(avi.frames.size(), expected.size());
  for (int index = 0; index < kFrames; ++index) {
    EXPECT_TRUE(avi.frames[index] == expected[index]) << "frame " << index;
  }
  EXPECT_EQ(folder_.List(), std::vector<std::wstring>{L"transition.avi"}) << "no temporary file left";

  EXPECT_NE(description.find("filter \"AVI Mux\""), std::string::npos) << description;
  EXPECT_NE(description.find("Video / RGB24 / VideoInfo, 320 x 240, 24 bits"), std::string::npos)
      << description;
  EXPECT_NE(description.find("-> \"File Sink\".\"In\""), std::string::npos) << description;
  EXPECT_NE(description.find("buffer(s) of 230400 bytes"), std::string::npos) << description;
}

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
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(options.framesDirectory, kFrames)));
  Bitmap sheet;
  ASSERT_EQ(DecodePicture(options.sheetPath, &sheet), S_OK);
  EXPECT_EQ(sheet.width, ContactSheet::WidthFor(kFrames));
  EXPECT_EQ(sheet.height, ContactSheet::HeightFor(kFrames));
  EXPECT_EQ(folder_.List(), (std::vector<std::wstring>{L"frames", L"sheet.png"}));
}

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
  HRESULT result = S_OK;
  HRESULT sinkFailure = S_OK;
  DWORD milliseconds = 0;
  std::vector<HRESULT> deliveries;  // what each delivery to the mux answered
};

FullFileRun RunOntoAFullFile(const std::wstring& path, ULONGLONG limit, bool late, std::string* error) {
  FullFileRun run;
  FileSinkFilter* created = nullptr;
  if (FAILED(run.result = FileSinkFilter::Create(path, &created, limit))) return run;
  ComPtr<FileSinkFilter> sink(created);
  VIDEOINFOHEADER format;
  ComPtr<EncodedFrameSource> encoded(
      new EncodedFrameSource(VideoMediaType(kUncompressed, kDefaultFrameFormat, kInterval, &format),
                             static_cast<long>(kFrameBytes), kUncompressed.displayName));
  ComPtr<IBaseFilter> source(new PatternSource(Pattern(kFrames), kInterval));
  ComPtr<FrameTap> tap(new FrameTap([&](int index, long long, const std::uint8_t* frame) {
    FILTER_STATE state = State_Running;
    for (int wait = 0; late && FAILED(sink->Stream().FirstFailure()) && wait < 100 && state != State_Stopped;
         ++wait) {
      Sleep(20);
      sink->GetState(0, &state);
    }
    run.deliveries.push_back(encoded->Deliver(index, frame, kFrameBytes));
    return run.deliveries.back();
  }));
  const DWORD started = GetTickCount();
  {
    RenderGraph graph;
    run.result = graph.Build({source.Get(), tap.Get(), sink.Get(), encoded.Get()}, error);
    if (SUCCEEDED(run.result)) run.result = graph.Run({}, error);
  }
  run.milliseconds = GetTickCount() - started;
  run.sinkFailure = sink->Stream().FirstFailure();
  sink->Stream().Close();
  return run;
}

TEST_F(RenderGraphRun, AWriteThatFailsEndsTheRunAtOnce) {
  // The run ends with the failure rather than stalling, and the graph comes apart (the
  // mux, told of the failure, must still stop).
  const ULONGLONG limits[] = {1000, 300000, 700000};
  for (const ULONGLONG limit : limits) {
    SCOPED_TRACE(std::to_string(limit) + " bytes");
    const FullFileRun run = RunOntoAFullFile(folder_.File(L"full.avi"), limit, false, &error_);
    EXPECT_EQ(run.result, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) << error_;
    EXPECT_EQ(run.sinkFailure, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_LT(run.milliseconds, kStallTimeoutMilliseconds / 2) << "ended by the failure, not a stall";
  }
}

TEST_F(RenderGraphRun, AFrameOnItsWayWhenTheRunFailsNeverReachesTheStoppedMux) {
  // The frame after the failure comes once the run has seen it and begun to stop: Wine's
  // mux, handed it once stopped, would write it through the stream it let go of.
  const FullFileRun run = RunOntoAFullFile(folder_.File(L"full.avi"), 300000, true, &error_);
  EXPECT_EQ(run.result, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) << error_;
  ASSERT_GE(run.deliveries.size(), 2u);
  EXPECT_EQ(run.deliveries.front(), S_OK);
  EXPECT_EQ(run.deliveries.back(), S_FALSE) << "dropped: the run was ending";
}

TEST_F(RenderGraphRun, AFramesFolderWithFramesNeedsOverwrite) {
  const std::wstring folder = folder_.File(L"frames");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const int index : {0, 9}) {
    ASSERT_EQ(molvane::testing::EncodePicture(RenderOutputs::FramePath(folder, index),
                                              GUID_ContainerFormatPng, Bitmap(2, 2)),
              S_OK);
  }
  OutputRequest options;
  options.framesDirectory = folder;
  EXPECT_EQ(Render(options, true), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_NE(error_.find("already holds frame files (2): add --overwrite"), std::string::npos) << error_;
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(folder, 1)));

  options.overwrite = true;
  ASSERT_EQ(Render(options, true), S_OK) << error_;
  for (int index = 0; index < kFrames; ++index)
    EXPECT_TRUE(FileExists(RenderOutputs::FramePath(folder, index)));
  EXPECT_FALSE(FileExists(RenderOutputs::FramePath(folder, 9))) << "the earlier run's last frame is gone";
}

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
    EXPECT_EQ(framesSeen_, 0);
    EXPECT_TRUE(folder_.List().empty());
  }
}

}  // namespace
}  // namespace molvane::render
