// Pictures checked before a render and held while it runs, and the size check of its
// video: every picture decoded once up front with its frame's real encoded bytes and no
// frame kept, at most two fitted pictures held during the show, and a video refused up
// front only when it is certain to pass the AVI limit.
#include "picture_check.h"

#include <gtest/gtest.h>

#include "avi_limits.h"
#include "com_test.h"
#include "held_pictures.h"
#include "picture_decoder.h"
#include "run_checks.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"

namespace molvane::render {
namespace {

using testing::TemporaryFolder;
using testing::Wic;

class PictureCheck : public testing::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    for (int seed = 0; seed < 3; ++seed) {
      paths_.push_back(folder_.File(L"picture-" + std::to_wstring(seed) + L".png"));
      ASSERT_EQ(testing::EncodePicture(paths_.back(), GUID_ContainerFormatPng, testing::Picture(seed)), S_OK);
    }
    outputs_.outPath = folder_.File(L"show.avi");
  }

  TemporaryFolder folder_;
  std::vector<std::wstring> paths_;
  OutputRequest outputs_;
};

TEST_F(PictureCheck, EveryPictureIsEncodedOnceAsTheVideoTakesIt) {
  for (const VideoCodec* codec : {&kMotionJpeg, &kUncompressed}) {
    SCOPED_TRACE(codec->name);
    outputs_.codec = codec;
    std::vector<int> told;
    CheckedPictures checked;
    std::string error;
    ASSERT_EQ(CheckPictures(
                  Wic().Get(), paths_, FitMode::Letterbox, outputs_,
                  [&told](int done) { told.push_back(done); }, &checked, &error),
              S_OK)
        << error;
    EXPECT_EQ(checked.count, 3);
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3})) << "the progress bar follows the check";
    ASSERT_EQ(checked.frameBytes.size(), 3u);
    for (std::size_t index = 0; index < paths_.size(); ++index) {
      Frame frame;
      ASSERT_EQ(LoadPicture(Wic().Get(), paths_[index], FitMode::Letterbox, &frame, &error), S_OK) << error;
      ULONGLONG bytes = 0;
      ASSERT_EQ(VideoFrameBytes(Wic().Get(), outputs_, frame, &bytes), S_OK);
      EXPECT_EQ(checked.frameBytes[index], bytes) << "picture " << index;
      EXPECT_LE(checked.uniformFrameBytes, bytes) << "no frame is smaller than a uniform one";
    }
    if (codec->fixedSize) {
      EXPECT_EQ(checked.uniformFrameBytes, kFrameBytes);
    }
  }
  // Without a video nothing is encoded, but every picture is still decoded.
  outputs_.outPath.clear();
  CheckedPictures checked;
  std::string error;
  ASSERT_EQ(CheckPictures(Wic().Get(), paths_, FitMode::Letterbox, outputs_, nullptr, &checked, &error),
            S_OK);
  EXPECT_EQ(checked.count, 3);
  EXPECT_TRUE(checked.frameBytes.empty());
  // No paths: the built-in pair.
  ASSERT_EQ(CheckPictures(Wic().Get(), {}, FitMode::Letterbox, outputs_, nullptr, &checked, &error), S_OK);
  EXPECT_EQ(checked.count, 2);
}

TEST_F(PictureCheck, ABadPictureStopsTheCheckNamingIt) {
  const std::wstring missing = folder_.File(L"missing.png");
  const std::vector<std::wstring> paths = {paths_[0], missing, paths_[1]};
  std::vector<int> told;
  CheckedPictures checked;
  std::string error;
  EXPECT_EQ(CheckPictures(
                Wic().Get(), paths, FitMode::Letterbox, outputs_, [&told](int done) { told.push_back(done); },
                &checked, &error),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(error, "picture '" + Utf8(missing) + "' does not exist");
  EXPECT_EQ(told, (std::vector<int>{1}));
}

// A show asks for its pictures hold by transition: 0 0, 0 1, 1 1, 1 2, 2 2.
TEST_F(PictureCheck, AShowHoldsAtMostTwoPicturesAtOnce) {
  const auto factory = Wic();
  HeldPictures pictures(factory.Get(), paths_, FitMode::Letterbox, kDefaultFrameFormat);
  const int order[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}};
  for (const auto& segment : order) {
    const Frame* from = nullptr;
    const Frame* to = nullptr;
    std::string error;
    ASSERT_EQ(pictures.Get(segment[0], &from, &error), S_OK) << error;
    ASSERT_EQ(pictures.Get(segment[1], &to, &error), S_OK) << error;
    EXPECT_LE(pictures.Held(), kHeldPictures);
    for (int side = 0; side < 2; ++side) {
      Frame expected;
      ASSERT_EQ(LoadPicture(Wic().Get(), paths_[segment[side]], FitMode::Letterbox, &expected, &error), S_OK);
      EXPECT_TRUE(*(side == 0 ? from : to) == expected) << segment[0] << " " << segment[1];
    }
  }
  // A picture gone since its check fails the show naming it.
  DeleteFileW(paths_[0].c_str());
  HeldPictures again(factory.Get(), paths_, FitMode::Letterbox, kDefaultFrameFormat);
  const Frame* frame = nullptr;
  std::string error;
  EXPECT_TRUE(FAILED(again.Get(0, &frame, &error)));
  EXPECT_EQ(error, "picture '" + Utf8(paths_[0]) + "' does not exist");
}

// 200 pictures at 1280 x 720 with the default timing: 10000 frames of holds, 199 pictures
// at 40 KB a frame and one noisy one at 200 KB, and 4975 frames of transitions: about 0.45 GB
// at least (the largest picture's frame for every frame, with a quarter more, made it 3.5 GiB);
// a show whose holds alone pass 2 GiB; frames of a fixed size, exactly.
TEST(VideoSizeCheck, OnlyAVideoCertainToPassTheLimitIsRefused) {
  OutputRequest jpeg, uncompressed, none;
  jpeg.outPath = uncompressed.outPath = L"show.avi";
  jpeg.format = uncompressed.format = {1280, 720, 24};
  uncompressed.codec = &kUncompressed;
  const ULONGLONG frame720 = uncompressed.format.FrameBytes();
  const struct {
    const char* name;
    const OutputRequest& outputs;
    VideoContents contents;
    ULONGLONG limit;
    std::string message;  // empty: it fits
  } cases[] = {
      {"long show of small frames",
       jpeg,
       {14975, 10000, 50ULL * (199 * 40000 + 200000), 9000},
       kLargestAviBytes,
       ""},
      {"holds past the limit",
       jpeg,
       {62000, 60000, 60000ULL * 40000, 9000},
       kLargestAviBytes,
       "the video would be at least 2.3 GiB (62000 frames), more than the 2 GiB an AVI file holds: shorten "
       "--duration, lengthen --interval or choose a smaller --size"},
      {"an AVI 2.0 file", jpeg, {62000, 60000, 60000ULL * 40000, 9000}, kNoSizeLimit, ""},
      {"uncompressed, exactly",
       uncompressed,
       {1000, 0, 0, frame720},
       kLargestAviBytes,
       "the video would be about 2.6 GiB (1000 frames), more than the 2 GiB an AVI file holds: shorten "
       "--duration, lengthen --interval, choose a smaller --size or use --codec mjpeg"},
      {"uncompressed, within", uncompressed, {700, 0, 0, frame720}, kLargestAviBytes, ""},
      {"no video", none, {1000000, 0, 0, frame720}, kLargestAviBytes, ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    std::string error;
    EXPECT_EQ(FitsInAvi(entry.outputs, entry.contents, entry.limit, &error), entry.message.empty());
    EXPECT_EQ(error, entry.message);
  }
}

TEST(VideoSizeCheck, WinesAviMuxWritesOneRiffChunk) {
  testing::ComApartment apartment;
  EXPECT_FALSE(AviMuxWritesOpenDml()) << "it answers IConfigAviMux as a writer of AVI 2.0 files";
  EXPECT_EQ(LargestAviBytesOfMux(), kLargestAviBytes);
}

}  // namespace
}  // namespace molvane::render
