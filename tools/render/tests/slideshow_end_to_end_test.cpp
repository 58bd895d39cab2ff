// A slideshow rendered by molvane-render with the real filter, read back from the AVI:
// every frame the picture of its hold or the composition of its transition, in turn,
// from the first picture to the last; folders and lists as sources; a bad picture
// refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "com_test.h"
#include "text.h"
#include "tool_run.h"

namespace molvane::testing {
namespace {

using render::Utf8;

// In units of 100 ns, the unit of the media times and durations handed to ExpectedFrame.
constexpr long long kInterval = 400000;  // --interval 0.04
// The kind numbers ExpectedFrame takes. The tests name the same kinds to the tool in words, so the
// two must stay in step.
constexpr int kFade = 0, kDissolve = 1;

// One stretch of the show. Equal from and to make a hold, for which kind and duration are not read
// and stand as 0. Otherwise it is a transition between two indexes into the pictures, with its
// duration in 100 ns units.
struct Segment {
  int from, to, kind, frames;
  long long duration;
};

// What the show's frames must be: a hold repeats its picture; transition frame j
// (j = 1, 2, ...) is the composition at media end j * interval.
std::vector<std::vector<std::uint8_t>> ShowFrames(const std::vector<std::vector<std::uint8_t>>& pictures,
                                                  const std::vector<Segment>& segments) {
  // For {0, 1, kDissolve, 5, 2000000} the five frames are composed at 400000, 800000, 1200000,
  // 1600000 and 2000000. The last one falls exactly on the end of the transition.
  std::vector<std::vector<std::uint8_t>> frames;
  for (const Segment& segment : segments) {
    // Counting from 1 gives the end of each frame's interval. Counting from 0 would compose each
    // frame one interval too early and never reach the duration.
    for (int j = 1; j <= segment.frames; ++j) {
      frames.push_back(segment.from == segment.to
                           ? pictures[segment.from]
                           : ExpectedFrame(segment.kind, pictures[segment.from], pictures[segment.to],
                                           j * kInterval, segment.duration));
    }
  }
  return frames;
}

// CREATE_ALWAYS empties an existing file, so a test can rewrite one list in a loop. The bytes go
// out as given, so the line endings are those of the text.
void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Four PNGs lie in a photos folder, and the same pictures are kept in memory as the frames they
// should become. Outputs go beside that folder, so they are not among its pictures unless a test
// puts them there.
class Slideshow : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    CreateDirectoryW(folder_.File(L"photos").c_str(), nullptr);
    // Written in another order than their names, so name order is what the folder gives.
    for (int seed : {2, 0, 3, 1}) {
      const std::wstring path = PicturePath(seed);
      ASSERT_EQ(EncodePicture(path, GUID_ContainerFormatPng, Picture(seed)), S_OK);
      // The seeds do not come in order, so the vector needs its full size before the first one, 2,
      // is stored. The later calls change nothing.
      pictures_.resize(4);
      // Kept bottom row first, the order in which the AVI's frames are compared. The index is the
      // seed, so pictures_[0] belongs to picture-1.png.
      pictures_[seed] = BottomUp(Picture(seed));
    }
  }
  // The index counts from 0 and the file name from 1.
  std::wstring PicturePath(int index) const {
    return folder_.File(L"photos\\picture-" + std::to_wstring(index + 1) + L".png");
  }
  // Each path is followed by a space, so callers can append their options directly.
  std::wstring AllPictures() const {
    std::wstring arguments;
    for (int index = 0; index < 4; ++index) arguments += Quoted(PicturePath(index)) + L" ";
    return arguments;
  }

  TemporaryFolder folder_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

// Renders a show from paths on the command line and checks each frame of the AVI against one built
// here. --percent-steps goes with ExpectedFrame called without its last argument, as ShowFrames
// does.
TEST_F(Slideshow, EveryFrameIsItsSegmentsCompositionOnOneTimeline) {
  // Holds of 0.12 s (3 frames) and transitions of 0.2 s (5 frames), the kinds in turn:
  // 4 * 3 + 3 * 5 = 27 frames.
  const std::wstring avi = folder_.File(L"show.avi"), frames = folder_.File(L"frames");
  const RunResult run =
      RunTool(AllPictures() +
                  L"--hold 0.12 --duration 0.2 --interval 0.04 "
                  L"--kind dissolve,fade-through-black --percent-steps --codec rgb24 --out " +
                  Quoted(avi) + L" --frames " + Quoted(frames),
              folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("rendered 27 frames: 4 pictures"), std::string::npos) << run.output;
  // What was rendered of each part, in frames and their seconds.
  EXPECT_NE(run.output.find("4 pictures, 3 frames (0.12 s) each, 5 frames (0.2 s) of dissolve"),
            std::string::npos)
      << run.output;
  // Two kinds are given for three transitions, so the list starts again and the third is a
  // dissolve like the first. The durations are 0.2 s in 100 ns units.
  const std::vector<Segment> segments = {
      {0, 0, 0, 3, 0}, {0, 1, kDissolve, 5, 2000000}, {1, 1, 0, 3, 0}, {1, 2, kFade, 5, 2000000},
      {2, 2, 0, 3, 0}, {2, 3, kDissolve, 5, 2000000}, {3, 3, 0, 3, 0}};
  const std::vector<std::vector<std::uint8_t>> expected = ShowFrames(pictures_, segments);
  AviFile file;
  ASSERT_TRUE(ReadAvi(avi, &file));
  EXPECT_EQ(file.totalFrames, 27u);
  EXPECT_EQ(file.length, 27u);
  EXPECT_EQ(file.microSecondsPerFrame, 40000u);
  // Must hold before the loop, which indexes the frames read by the expected count.
  ASSERT_EQ(file.frames.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_TRUE(file.frames[index] == expected[index]) << "frame " << index;
  }
  // --frames writes every frame of the show, numbered on its one timeline.
  std::vector<std::wstring> names = TemporaryFolder::ListOf(frames);
  ASSERT_EQ(names.size(), 27u);
  EXPECT_EQ(names.front(), L"frame-0000.png");
  EXPECT_EQ(names.back(), L"frame-0026.png");
  render::Bitmap decoded;
  // Frame 13 lies inside the second transition: frames 0 to 2 are a hold, 3 to 7 the dissolve, 8
  // to 10 a hold and 11 to 15 the fade. It is the fade's third frame, composed at 1200000 of
  // 2000000.
  ASSERT_EQ(DecodePicture(frames + L"\\frame-0013.png", &decoded), S_OK);
  // A decoded PNG must be turned bottom-up to match the expected frames.
  EXPECT_TRUE(BottomUp(decoded) == expected[13]);
}

// The same four pictures, given once as a folder and once as a list, must give the same 140
// frames, so both sources are held to one table of segments.
TEST_F(Slideshow, AFolderOrAListGivesThePicturesAndTheSheetAtMost48Frames) {
  // At 10 ms: 4 * 20 + 3 * 20 = 140 frames, more than a sheet shows.
  const std::wstring list = folder_.File(L"photos\\list.txt");
  HANDLE file = CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const char names[] = "picture-1.png\r\npicture-2.png\r\npicture-3.png\r\npicture-4.png\r\n";
  DWORD written = 0;
  // The length leaves out the terminating zero, which would otherwise end up in the list as an
  // extra character.
  WriteFile(file, names, sizeof names - 1, &written, nullptr);
  CloseHandle(file);
  // At 0.01 s a frame, each hold and each transition of 0.2 s gives 20 frames.
  const std::vector<Segment> segments = {
      {0, 0, 0, 20, 0}, {0, 1, kFade, 20, 2000000}, {1, 1, 0, 20, 0}, {1, 2, kFade, 20, 2000000},
      {2, 2, 0, 20, 0}, {2, 3, kFade, 20, 2000000}, {3, 3, 0, 20, 0}};
  const struct {
    const char* name;
    std::wstring source;
  } sources[] = {{"folder", Quoted(Slashed(folder_.File(L"photos")))}, {"list", L"--list " + Quoted(list)}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::wstring avi = folder_.File(L"show.avi"), sheet = folder_.File(L"sheet.png");
    const RunResult run = RunTool(source.source +
                                      L" --hold 0.2 --duration 0.2 --interval 0.01 --kind "
                                      L"fade-through-black --percent-steps --codec rgb24 --out " +
                                      Quoted(avi) + L" --sheet " + Quoted(sheet),
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    AviFile read;
    ASSERT_TRUE(ReadAvi(avi, &read));
    ASSERT_EQ(read.frames.size(), 140u);
    // Frames of the 10 ms show against the same compositions at that interval.
    int index = 0;
    // The index runs on across the segments while j starts again in each, as the show has one
    // timeline but each transition is composed from its own start.
    for (const Segment& segment : segments) {
      for (int j = 1; j <= segment.frames; ++j, ++index) {
        // Built here and not with ShowFrames, which is fixed to the 40 ms interval. The step here
        // is 100000 units, so the 20th frame reaches 2000000.
        const std::vector<std::uint8_t> wanted =
            segment.from == segment.to ? pictures_[segment.from]
                                       : ExpectedFrame(segment.kind, pictures_[segment.from],
                                                       pictures_[segment.to], j * 100000LL, segment.duration);
        // Stops at the first wrong frame, since one shifted frame would make most of the 140 fail.
        ASSERT_TRUE(read.frames[index] == wanted) << "frame " << index;
      }
    }
    render::Bitmap decoded;
    ASSERT_EQ(DecodePicture(sheet, &decoded), S_OK);
    // The width comes to 1002 and the height to 1174. The 140 frames would need 24 rows of six, so
    // the eight rows show that the sheet was limited to 48.
    EXPECT_EQ(decoded.width, 6 * (160 + 6) + 6);
    EXPECT_EQ(decoded.height, 8 * (120 + 20 + 6) + 6) << "48 cells in rows of 6";
    // Removed so that what the next source is checked against is its own output and not a file
    // left by this one.
    DeleteFileW(avi.c_str());
    DeleteFileW(sheet.c_str());
  }
}

// --size, --format and --fps reach the filter, both graphs and the AVI; the smooth blend
// the tool asks for composes the transitions, and the holds stay their pictures exactly.
TEST_F(Slideshow, AShowAtAnotherSizeFormatAndRateIsComposedInIt) {
  // The interval is 10000000 divided by the rate, and the microseconds are a tenth of it with the
  // fraction dropped: 29.97 gives 333667 and then 33366, not 33367. A row of 101 pixels takes 303
  // bytes and is padded to 304.
  const struct {
    const wchar_t* options;
    int width, height, bitCount;
    long long interval;  // 100 ns units
    std::uint32_t microSeconds;
    const char* format;  // as the summary states it
  } cases[] = {
      {L" --size 101x37 --fps 30", 101, 37, 24, 333333, 33333, "101 x 37 RGB24"},  // rows padded
      {L" --size 64x48 --format rgb32 --fps 29.97", 64, 48, 32, 333667, 33366, "64 x 48 RGB32"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.options));
    std::wstring arguments;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int seed = 0; seed < 3; ++seed) {
      const std::wstring path = folder_.File(L"small-" + std::to_wstring(seed) + L".png");
      // Made at the size of the show, so that no scaling comes between a picture and its frames
      // and holds can be compared exactly.
      const render::Bitmap picture = Picture(seed, entry.width, entry.height);
      ASSERT_EQ(EncodePicture(path, GUID_ContainerFormatPng, picture), S_OK);
      // The frames must be laid out at the case's own bit count, or the 32-bit show would be
      // compared with 24-bit rows.
      pictures.push_back(BottomUp(picture, entry.bitCount));
      arguments += Quoted(path) + L" ";
    }
    const std::wstring avi = folder_.File(L"small.avi");
    // No --percent-steps here, unlike the tests at the default size, so the transitions use the
    // smooth blend.
    const RunResult run = RunTool(arguments +
                                      L"--hold 0.2 --duration 0.3 --kind dissolve,fade-through-black "
                                      L"--codec uncompressed --graph --out " +
                                      Quoted(avi) + entry.options,
                                  folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find(std::string(") at ") + entry.format + " with the filter"), std::string::npos)
        << run.output;
    const std::string mediaType = std::string("Video / RGB") + (entry.bitCount == 32 ? "32" : "24") +
                                  " / VideoInfo, " + std::to_string(entry.width) + " x " +
                                  std::to_string(entry.height);
    EXPECT_NE(run.output.find("filter \"Slideshow\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(mediaType), std::string::npos) << run.output;

    // Frames at the interval the rate gives: floor(0.2 s / interval) a hold, floor(0.3 s / interval) a
    // transition.
    const int hold = static_cast<int>(2000000 / entry.interval),
              transition = static_cast<int>(3000000 / entry.interval);
    std::vector<std::vector<std::uint8_t>> expected;
    for (int picture = 0; picture < 3; ++picture) {
      for (int n = 0; n < hold; ++n) expected.push_back(pictures[picture]);
      // The last picture has a hold but nothing to change into, so three pictures give two
      // transitions.
      if (picture == 2) break;
      for (int j = 1; j <= transition; ++j) {
        // The final true asks for the smooth blend. The last frame need not reach the end of the
        // transition: at 30 a second it is composed at 2999997 of 3000000.
        expected.push_back(ExpectedFrame(picture == 0 ? kDissolve : kFade, pictures[picture],
                                         pictures[picture + 1], j * entry.interval, 3000000, true));
      }
    }
    AviFile file;
    ASSERT_TRUE(ReadAvi(avi, &file));
    EXPECT_EQ(file.width, static_cast<std::uint32_t>(entry.width));
    EXPECT_EQ(file.height, static_cast<std::uint32_t>(entry.height));
    EXPECT_EQ(file.bitCount, entry.bitCount);
    EXPECT_EQ(file.microSecondsPerFrame, entry.microSeconds);
    EXPECT_EQ(file.totalFrames, expected.size());
    ASSERT_EQ(file.frames.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
      ASSERT_TRUE(file.frames[index] == expected[index]) << "frame " << index;
    }
    // The next case writes to the same path, and its checks must read its own file.
    DeleteFileW(avi.c_str());
  }
}

TEST_F(Slideshow, AnUnreadablePictureStopsTheShowBeforeAnythingIsWritten) {
  // A text file with a picture's extension, so the name alone does not give it away and only
  // decoding can refuse it.
  const std::wstring text = folder_.File(L"notes.png");
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "hello", 5, &written, nullptr);
  CloseHandle(file);
  const std::wstring avi = folder_.File(L"show.avi"), sheet = folder_.File(L"sheet.png"),
                     frames = folder_.File(L"frames");
  const std::wstring outputs =
      L" --out " + Quoted(avi) + L" --sheet " + Quoted(sheet) + L" --frames " + Quoted(frames);
  // The bad picture comes third of five, after two good ones. A tool that wrote as it went would
  // already have left something behind when it met it.
  const struct {
    std::wstring middle;
    std::string message;
  } cases[] = {
      {Quoted(folder_.File(L"missing.png")), Utf8(folder_.File(L"missing.png")) + "' does not exist"},
      {Quoted(text), "notes.png' is not in a format Windows can decode"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.message);
    const RunResult run =
        RunTool(Quoted(PicturePath(0)) + L" " + Quoted(PicturePath(1)) + L" " + entry.middle + L" " +
                    Quoted(PicturePath(2)) + L" " + Quoted(PicturePath(3)) + outputs,
                folder_);
    // A picture that cannot be used exits 1, while a mistake in the command line exits 2.
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // Found at 0 means the output begins with the tool's name, so no other text came before the
    // error.
    EXPECT_EQ(run.output.find("molvane-render: "), 0u) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    // The first newline is also the last character, so there is exactly one line. Empty output
    // would pass this alone, as 0 - 1 wraps round to npos, but the check for the tool's name rules
    // that out.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    for (const std::wstring& output : {avi, sheet, frames}) EXPECT_FALSE(FileExists(output)) << Utf8(output);
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
}

// Each mistake of the command line, found only once the pictures are known to make a show
// or once the filter judges a value, exits 2 in one line with nothing written.
TEST_F(Slideshow, MistakesOfTheCommandLineExitTwoAndWriteNothing) {
  const std::wstring photos = Quoted(Slashed(folder_.File(L"photos")));
  const std::wstring avi = folder_.File(L"show.avi"), sheet = folder_.File(L"sheet.png");
  // Added to each case, so that every refused command had files to write and their absence means
  // something.
  const std::wstring outputs = L" --out " + Quoted(avi) + L" --sheet " + Quoted(sheet);
  // Each message is matched as the start of the output, so some rows stop before the text ends.
  // The limits are worked out from the defaults where a row gives none: a hold of 0.02 s is under
  // the 0.04 s interval, and the 1 s duration is under an interval of 10 s.
  const struct {
    std::wstring arguments;
    std::string message;
  } cases[] = {
      // A range of a folder's show was checked against one transition, then ignored.
      {photos + L" --start 0.2", "--start and --stop render part of one transition, not of a slideshow"},
      {photos + L" --stop 0.5", "--start and --stop render part of one transition, not of a slideshow"},
      {AllPictures() + L"--hold 2 --start 2 --stop 4", "--start and --stop render part of one transition"},
      {photos + L" --fps 0", "--fps '0' is not a rate: a rate is 0.1 to 1000 frames a second"},
      {photos + L" --fps -5", "the filter refused --fps -5: a rate is 0.1 to 1000 frames a second"},
      {photos + L" --duration -1", "the filter refused --duration -1"},
      {photos + L" --hold -1", "the filter refused --hold -1"},
      {photos + L" --size 0x0", "the filter refused --size 0x0"},
      // Parts that would give no frame while the summary named them.
      {photos + L" --hold 0.02",
       "--hold 0.02 gives no frame: it is shorter than --interval 0.04 (give 0 to leave it out)"},
      {photos + L" --hold 20 --interval 10", "--duration 1 gives no frame: it is shorter than --interval 10"},
      {photos + L" --duration 0.01 --fps 25",
       "--duration 0.01 gives no frame: it is shorter than a frame at --fps 25"},
      // Frames written into a picture folder would be its pictures next time.
      {photos + L" --frames " + Quoted(Slashed(folder_.File(L"photos/frames"))),
       "--frames '" + Utf8(Slashed(folder_.File(L"photos/frames"))) + "' is in the picture folder '" +
           Utf8(Slashed(folder_.File(L"photos"))) +
           "': its frames would become pictures; choose a folder outside it"},
      {photos + L" --frames " + photos + L" --overwrite",
       "--frames '" + Utf8(Slashed(folder_.File(L"photos"))) + "' is in the picture folder '"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.message);
    const RunResult run = RunTool(entry.arguments + outputs, folder_);
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_EQ(run.output.find("molvane-render: " + entry.message), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    for (const std::wstring& output : {avi, sheet}) EXPECT_FALSE(FileExists(output)) << Utf8(output);
    // Still only the four pictures: neither a frame nor the frames folder that some cases name
    // inside photos may appear there.
    EXPECT_EQ(TemporaryFolder::ListOf(folder_.File(L"photos")).size(), 4u);
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
}

// A list's lines give their pictures' own hold, kind and duration, a quoted path may hold
// spaces, and what a line leaves out comes from the options.
TEST_F(Slideshow, AListsOwnTimingsShapeTheShowPictureByPicture) {
  // The new name has a space and so must be quoted in the list. The pixels expected for it stay in
  // pictures_[2].
  MoveFileW(PicturePath(2).c_str(), folder_.File(L"photos\\picture three.png").c_str());
  const std::wstring list = folder_.File(L"photos\\timed.txt");
  // A line's hold is its picture's own, and its kind and duration belong to the transition that
  // follows. The last line sets both although no transition follows it, and the show must come out
  // as if they were not there.
  WriteText(list,
            "picture-1.png hold=0.08\r\n"
            "picture-2.png\tkind=fade-through-black duration=0.16\r\n"
            "\"picture three.png\" hold=0\r\n"
            "picture-4.png duration=5 kind=black\r\n");
  // The options: 0.12 s holds (3 frames), 0.2 s dissolves (5 frames).
  const std::vector<Segment> segments = {
      {0, 0, 0, 2, 0},           {0, 1, kDissolve, 5, 2000000}, {1, 1, 0, 3, 0},
      {1, 2, kFade, 4, 1600000}, {2, 3, kDissolve, 5, 2000000}, {3, 3, 0, 3, 0}};
  const std::vector<std::vector<std::uint8_t>> expected = ShowFrames(pictures_, segments);
  const std::wstring avi = folder_.File(L"timed.avi");
  const RunResult run =
      RunTool(L"--list " + Quoted(list) +
                  L" --hold 0.12 --duration 0.2 --percent-steps --codec rgb24 --out " + Quoted(avi),
              folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("rendered 22 frames: 4 pictures, timed as listed"), std::string::npos)
      << run.output;
  AviFile file;
  ASSERT_TRUE(ReadAvi(avi, &file));
  ASSERT_EQ(file.frames.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_TRUE(file.frames[index] == expected[index]) << "frame " << index;
  }
}

// A bad value in a list is refused in one line naming the list and its line, and nothing is written.
TEST_F(Slideshow, AListsBadTimingsAreRefusedNamingTheLine) {
  const std::wstring list = folder_.File(L"photos\\timed.txt"), avi = folder_.File(L"show.avi");
  // Each case puts its bad line second, between two good ones, so the line number is the same for
  // all.
  const std::string where = "molvane-render: the list '" + Utf8(list) + "', line 2";
  // A line that cannot be read as a setting exits 1. The last row is a valid number that gives no
  // frame at the interval in use, and it exits 2 like the same mistake on the command line.
  const struct {
    std::string line;
    std::string message;  // after where
    DWORD exitCode;
  } cases[] = {
      {"picture-2.png hold=-1", ": hold '-1' is not a number of seconds from 0 to 86400", 1},
      {"picture-2.png duration=soon", ": duration 'soon' is not a number of seconds", 1},
      {"picture-2.png kind=spin", ": kind 'spin' is not a kind (fade-through-black, dissolve", 1},
      {"picture-2.png speed=2", ": 'speed=' is not a setting (hold=, kind= or duration=)", 1},
      {"picture-2.png hold=1 hold=2", ": hold= is given twice", 1},
      {"\"picture-2.png hold=1", ": the quoted path has no closing quote", 1},
      {"\"picture-2.png\" fast", ": 'fast' is not a setting", 1},
      {"picture-2.png hold=0.02", ": hold=0.02 gives no frame: it is shorter than --interval 0.04", 2},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.line);
    // The list is written anew for each case, here with bare newlines where other tests end their
    // lines with a carriage return as well.
    WriteText(list, "picture-1.png\n" + entry.line + "\npicture-3.png\n");
    const RunResult run = RunTool(L"--list " + Quoted(list) + L" --out " + Quoted(avi), folder_);
    EXPECT_EQ(run.exitCode, entry.exitCode) << run.output;
    EXPECT_EQ(run.output.find(where + entry.message), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_FALSE(FileExists(avi));
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
}

// A sheet saved into the picture folder is no slide of the next show; with --skip-unreadable
// a picture that does not decode is named and left out, and the show goes on without both.
TEST_F(Slideshow, OnePictureHeldHasNoTransitionToRefuse) {
  // A duration of 0.1 s is shorter than the 0.2 s interval and would be refused in a show with a
  // transition. One picture has none, so the run goes through with the hold's 0.4 / 0.2 = 2
  // frames.
  const std::wstring avi = folder_.File(L"one.avi");
  const RunResult run = RunTool(
      Quoted(PicturePath(0)) + L" --hold 0.4 --interval 0.2 --duration 0.1 --out " + Quoted(avi), folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("rendered 2 frames: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(", 2 frames (0.4 s) each, 0 frames (0 s) of dissolve"), std::string::npos)
      << run.output;
}

// Three runs over one folder, in an order that matters: the first leaves a sheet among the
// pictures, the second must pass over it, and the third drops --skip-unreadable and must stop at
// the bad file.
TEST_F(Slideshow, TheToolsOwnPngsAndWithSkipUnreadableBadPicturesAreLeftOut) {
  const std::wstring photos = Quoted(Slashed(folder_.File(L"photos")));
  HANDLE file = CreateFileW(folder_.File(L"photos\\notes.png").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, "hello", 5, &written, nullptr);
  CloseHandle(file);
  // A hold of one interval and no transitions make each picture exactly one frame, so the frames
  // of the AVI can be compared directly with pictures_.
  const std::wstring options = L" --hold 0.04 --duration 0 --codec uncompressed --percent-steps";
  const RunResult first = RunTool(
      photos + options + L" --skip-unreadable --sheet " + Quoted(Slashed(folder_.File(L"photos/sheet.png"))),
      folder_);
  ASSERT_EQ(first.exitCode, 0u) << first.output;
  EXPECT_NE(first.output.find("molvane-render: warning: left out: picture '" +
                              Utf8(Slashed(folder_.File(L"photos"))) +
                              "/notes.png' is not in a format Windows can decode"),
            std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("rendered 4 frames: 4 pictures"), std::string::npos) << first.output;

  const std::wstring avi = folder_.File(L"show.avi");
  // The folder now holds the four pictures, the bad file and the first run's sheet.
  const RunResult second = RunTool(photos + options + L" --skip-unreadable --out " + Quoted(avi), folder_);
  ASSERT_EQ(second.exitCode, 0u) << second.output;
  EXPECT_NE(
      second.output.find("molvane-render: warning: left out 1 PNG file that molvane-render wrote (frames "
                         "or contact sheets) in the folders read"),
      std::string::npos)
      << second.output;
  AviFile read;
  ASSERT_TRUE(ReadAvi(avi, &read));
  // Equal as whole vectors, which checks the number and the name order of the pictures as well as
  // their pixels.
  EXPECT_TRUE(read.frames == pictures_) << "the four pictures, neither the sheet nor the bad file";

  const RunResult stopped = RunTool(photos + options + L" --out " + Quoted(avi), folder_);
  EXPECT_EQ(stopped.exitCode, 1u) << "by default a bad picture stops the run: " << stopped.output;
  EXPECT_NE(stopped.output.find("notes.png' is not in a format Windows can decode"), std::string::npos);
}

// --shuffle --seed N: the same order every run, every picture once.
TEST_F(Slideshow, AShuffleWithASeedIsTheSameEveryRun) {
  // Two runs with the same seed are compared with each other and then with the name order. One
  // frame a picture and no transitions make the order of the frames the order of the pictures.
  const std::wstring photos = Quoted(Slashed(folder_.File(L"photos")));
  std::vector<std::vector<std::uint8_t>> orders[2];
  for (auto& order : orders) {
    const std::wstring avi = folder_.File(L"show.avi");
    const RunResult run = RunTool(
        photos + L" --shuffle --seed 5 --hold 0.04 --duration 0 --codec uncompressed --out " + Quoted(avi),
        folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("  order:  --shuffle --seed 5"), std::string::npos) << run.output;
    AviFile read;
    ASSERT_TRUE(ReadAvi(avi, &read));
    order = read.frames;
  }
  EXPECT_TRUE(orders[0] == orders[1]);
  // Holds for this seed only: another seed, or another way of shuffling, could rightly give the
  // name order and fail here.
  EXPECT_FALSE(orders[0] == pictures_) << "seed 5 moves the pictures";
  // Sorting copies of both takes the order out of the comparison, so a picture shown twice or left
  // out still makes them differ.
  std::vector<std::vector<std::uint8_t>> sorted = orders[0], expected = pictures_;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(sorted == expected) << "every picture once";
}

}  // namespace
}  // namespace molvane::testing
