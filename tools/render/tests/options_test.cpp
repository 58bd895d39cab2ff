// The command line: accepted forms, defaults, and one clear message for each mistake.
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace molvane::render {
namespace {

bool Parse(std::vector<const wchar_t*> arguments, RenderOptions* options, std::string* error) {
  return ParseOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(RenderOptions, DefaultsRenderTheBuiltInPairToAnAvi) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error)) << error;
  EXPECT_TRUE(options.fromPath.empty());
  EXPECT_TRUE(options.toPath.empty());
  EXPECT_EQ(options.outPath, kDefaultOutPath);
  EXPECT_EQ(options.kind, CrossDissolve);
  EXPECT_EQ(options.durationSeconds, 1.0);
  EXPECT_EQ(options.intervalSeconds, 0.04);
  EXPECT_EQ(options.fit, FitMode::Letterbox);
  EXPECT_FALSE(options.printGraph);
  EXPECT_EQ(options.codec, VideoCodec::Mjpeg);
  EXPECT_EQ(options.quality, 90);
  EXPECT_FALSE(options.overwrite);
}

TEST(RenderOptions, AcceptsEveryForm) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(
      Parse({L"a.png",   L"--kind",  L"cut",   L"b.jpg",     L"--duration", L"2.5",        L"--interval",
             L"0.1",     L"--fit",   L"crop",  L"--frames",  L"dir",        L"--sheet",    L"s.png",
             L"--graph", L"--codec", L"rgb24", L"--quality", L"75",         L"--overwrite"},
            &options, &error))
      << error;
  EXPECT_EQ(options.fromPath, L"a.png");
  EXPECT_EQ(options.toPath, L"b.jpg");
  EXPECT_EQ(options.kind, Cut);
  EXPECT_EQ(options.durationSeconds, 2.5);
  EXPECT_EQ(options.intervalSeconds, 0.1);
  EXPECT_EQ(options.fit, FitMode::Crop);
  EXPECT_EQ(options.framesDirectory, L"dir");
  EXPECT_EQ(options.sheetPath, L"s.png");
  EXPECT_TRUE(options.outPath.empty()) << "no .avi unless asked, once another output is";
  EXPECT_TRUE(options.printGraph);
  EXPECT_EQ(options.codec, VideoCodec::Uncompressed);
  EXPECT_EQ(options.quality, 75);
  EXPECT_TRUE(options.overwrite);
}

TEST(RenderOptions, SlideshowSourcesKeepTheirOrderAndKindsTheirTurn) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({L"a.png", L"--list", L"more.txt", L"photos", L"--kind", L"dissolve,fade-through-black,2",
                     L"--hold", L"3.5"},
                    &options, &error))
      << error;
  ASSERT_EQ(options.sources.size(), 3u);
  EXPECT_EQ(options.sources[0].path, L"a.png");
  EXPECT_FALSE(options.sources[0].isList);
  EXPECT_EQ(options.sources[1].path, L"more.txt");
  EXPECT_TRUE(options.sources[1].isList);
  EXPECT_EQ(options.sources[2].path, L"photos");
  EXPECT_EQ(options.kinds, (std::vector<LONG>{CrossDissolve, FadeThroughBlack, Cut}));
  EXPECT_EQ(options.kind, CrossDissolve) << "a plain transition takes the first";
  EXPECT_EQ(options.holdSeconds, 3.5);
  EXPECT_TRUE(options.holdGiven);
  EXPECT_TRUE(options.fromPath.empty()) << "a list is not a pair";

  ASSERT_TRUE(Parse({L"a.png", L"b.png"}, &options, &error)) << error;
  EXPECT_EQ(options.fromPath, L"a.png");
  EXPECT_EQ(options.toPath, L"b.png");
  EXPECT_EQ(options.holdSeconds, kDefaultHoldSeconds);
  EXPECT_FALSE(options.holdGiven);
  EXPECT_EQ(options.kinds, (std::vector<LONG>{kDefaultKind}));
}

TEST(RenderOptions, ARangeGoesIntoEveryOutput) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({L"--start", L"0.2", L"--stop", L"0.6", L"--out", L"a.avi", L"--sheet", L"s.png"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.startSeconds, 0.2);
  EXPECT_EQ(options.stopSeconds, 0.6);
  EXPECT_TRUE(options.HasRange());
  EXPECT_EQ(options.outPath, L"a.avi");
  ASSERT_TRUE(Parse({L"--start", L"0.5", L"--codec", L"rgb24"}, &options, &error)) << error;
  EXPECT_EQ(options.outPath, kDefaultOutPath) << "the default video, of that part";
  EXPECT_EQ(options.stopSeconds, 1.0);
}

TEST(RenderOptions, KindsByNameAndNumber) {
  const struct {
    const wchar_t* text;
    LONG kind;
  } cases[] = {
      {L"fade-through-black", 0}, {L"dissolve", 1}, {L"cut", 2}, {L"black", 3}, {L"0", 0}, {L"3", 3}};
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse({L"--kind", entry.text}, &options, &error)) << error;
    EXPECT_EQ(options.kind, entry.kind);
  }
}

TEST(RenderOptions, EachMistakeGetsOneLineNamingIt) {
  const struct {
    std::vector<const wchar_t*> arguments;
    const char* message;
  } cases[] = {
      {{L"--kind", L"wipe"}, "--kind 'wipe' is not fade-through-black, dissolve, cut, black or 0 to 3"},
      {{L"--kind", L"2147483648"}, "--kind '2147483648' is not"},
      // Numbers the filter stores but composes nothing for: every frame would be left as it was.
      {{L"--kind", L"4"}, "--kind '4' is not"},
      {{L"--kind", L"7"}, "--kind '7' is not"},
      {{L"--kind", L"-1"}, "--kind '-1' is not"},
      {{L"--interval", L"0.0015"}, "--interval '0.0015' is not a whole number of milliseconds"},
      {{L"--interval", L"10.0001"}, "--interval '10.0001' is not a whole number of milliseconds"},
      {{L"--codec", L"h264"}, "--codec 'h264' is not mjpeg or uncompressed"},
      {{L"--format", L"rgb32", L"--codec", L"rgb24"},
       "--codec rgb24 writes RGB24 frames, not the --format rgb32 ones: use --codec uncompressed"},
      {{L"--quality", L"0"}, "--quality '0' is not a whole number from 1 to 100"},
      {{L"--quality", L"90.5"}, "--quality '90.5' is not"},
      {{L"--out", L"o.png"}, "--out 'o.png' does not end in .avi"},
      {{L"--out", L"."}, "--out '.' does not end in .avi"},
      {{L"--sheet", L"s.avi"}, "--sheet 's.avi' does not end in .png"},
      {{L"--kind"}, "--kind needs a value"},
      {{L"--duration", L"long"}, "--duration 'long' is not a number of seconds"},
      {{L"--interval", L"0.04s"}, "--interval '0.04s' is not a number of seconds"},
      {{L"--fit", L"fill"}, "--fit 'fill' is not letterbox, crop or stretch"},
      {{L"--out", L""}, "--out needs a non-empty path"},
      {{L"--loud"}, "unknown option --loud"},
      {{L"--start", L"soon"}, "--start 'soon' is not a number of seconds"},
      {{L"--start", L"-0.1"},
       "--start -0.1 and --stop 1 must satisfy 0 <= start <= stop <= the duration (1 s)"},
      {{L"--start", L"0.6", L"--stop", L"0.5", L"--sheet", L"s.png"},
       "--start 0.6 and --stop 0.5 must satisfy"},
      {{L"--duration", L"2", L"--stop", L"2.5"},
       "--start 0 and --stop 2.5 must satisfy 0 <= start <= stop <= the duration (2 s)"},
      {{L"--kind", L"dissolve,wipe"}, "--kind 'wipe' is not"},
      {{L"--kind", L"cut,"}, "--kind '' is not"},
      {{L"--hold", L"ever"}, "--hold 'ever' is not a number of seconds"},
      {{L"--list"}, "--list needs a value"},
      {{L"--list", L""}, "--list needs a non-empty path"},
      {{L"--hold", L"2", L"--start", L"0.5", L"--sheet", L"s.png"},
       "--start and --stop render part of one transition"},
  };
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    EXPECT_FALSE(Parse(entry.arguments, &options, &error)) << entry.message;
    EXPECT_EQ(error.find(entry.message), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Uncompressed is the frames in --format; rgb24, its older name, only where it says the truth.
TEST(RenderOptions, TheCodecAndTheIntervalAskedOfTheFilter) {
  const struct {
    std::vector<const wchar_t*> arguments;
    VideoCodec codec;
    WORD bitCount;
    long long interval;  // 100 ns units
  } cases[] = {
      {{}, VideoCodec::Mjpeg, 24, 400000},
      {{L"--codec", L"uncompressed", L"--format", L"rgb32"}, VideoCodec::Uncompressed, 32, 400000},
      {{L"--codec", L"rgb24", L"--format", L"rgb24"}, VideoCodec::Uncompressed, 24, 400000},
      {{L"--codec", L"mjpeg", L"--format", L"rgb32", L"--fps", L"30"}, VideoCodec::Mjpeg, 32, 333333},
      {{L"--fps", L"29.97"}, VideoCodec::Mjpeg, 24, 333667},
      {{L"--interval", L"1.001"}, VideoCodec::Mjpeg, 24, 10010000},
  };
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse(entry.arguments, &options, &error)) << error;
    EXPECT_EQ(options.codec, entry.codec);
    EXPECT_EQ(options.bitCount, entry.bitCount);
    EXPECT_EQ(FrameIntervalUnits(options), entry.interval);
  }
}

TEST(RenderOptions, RefusableValuesPassThroughToTheFilter) {
  // The filter, not the parser, decides what a duration or an interval may be.
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({L"--duration", L"-1", L"--interval", L"0"}, &options, &error)) << error;
  EXPECT_EQ(options.durationSeconds, -1.0);
  EXPECT_EQ(options.intervalSeconds, 0.0);
}

TEST(RenderOptions, ExpectedFrameCountFollowsTheFiltersTiming) {
  const struct {
    double duration, interval;
    int frames;
  } cases[] = {
      {1.0, 0.04, 26},                      // media starts 0 to 1.00 s
      {0.01, 0.04, 1},                      // the filter's own defaults
      {0.0, 0.04, 1},                       // a sample at media start 0 is still delivered
      {1.0, 0.01, 101}, {1.0, 0.0405, 26},  // the interval is whole milliseconds
      {3.0, 1.001, 3},                      // 1.001 s is 1001 ms, though 1.001 * 1000 falls short
      {-1.0, 0.04, 0},  {1.0, 0.0, 0},     {1.0, 10.5, 0},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ExpectedFrameCount(entry.duration, entry.interval), entry.frames)
        << entry.duration << " s at " << entry.interval << " s";
  }
}

TEST(RenderOptions, ExpectedFrameCountOfAPartCountsItsEnds) {
  const struct {
    double start, stop;
    int frames;
  } cases[] = {
      {0.4, 0.6, 6},  // 0.6 - 0.4 is 0.19999... s, one frame short if subtracted as seconds
      {0.0, 1.0, 26}, {0.5, 0.5, 1}, {0.7, 0.9, 6}, {0.41, 0.6, 5},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(ExpectedFrameCount(entry.start, entry.stop, 0.04), entry.frames)
        << entry.start << " to " << entry.stop;
  }
}

}  // namespace
}  // namespace molvane::render
