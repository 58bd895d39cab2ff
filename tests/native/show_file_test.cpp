// The .molvane show file's parser: a table of good files read back field by field,
// and a table of bad ones, each refused whole at the line at fault.
#include "show_file.h"

#include <gtest/gtest.h>

namespace molvane::show {
namespace {

// It ends in a separator, because the expected paths are this text followed directly by the name
// from the file.
constexpr std::string_view kFolder = "C:\\shows\\";

TEST(ShowFile, ReadsEveryKeyOfAGoodFile) {
  // One text mixes what an editor may leave behind: a byte order mark, CRLF and LF line ends,
  // spaces around keys and values, a blank line, and a last line without an end. The kind in
  // capitals shows that its names ignore case.
  const std::string_view text =
      "\xEF\xBB\xBF# a whole show\r\n"
      "from = first.jpg\r\n"
      "  to=  pictures/\xC3\xA9t\xC3\xA9.png  \r\n"
      "\r\n"
      "kind = CUT\n"
      "duration = 2.5\n"
      "fps = 29.97\n"
      "size = 1280x720\n"
      "format = rgb32\n"
      "fit = crop\n"
      "easing = ease-in-out\n"
      "softness = 0.25\n"
      "smooth = no";
  ShowFile show;
  ShowFileError error;
  ASSERT_TRUE(ParseShowFile(text, kFolder, &show, &error)) << error.line << ": " << error.message;
  EXPECT_EQ(show.fromPath, "C:\\shows\\first.jpg");
  // Only the folder is put in front: the forward slash and the UTF-8 bytes stay as they were
  // written.
  EXPECT_EQ(show.toPath, "C:\\shows\\pictures/\xC3\xA9t\xC3\xA9.png");
  EXPECT_EQ(show.kind, 2);
  EXPECT_EQ(show.durationSeconds, 2.5);
  EXPECT_EQ(show.framesPerSecond, 29.97);
  // 10000000 / 29.97 is 333667.0003, which gives 333667 whole units.
  EXPECT_EQ(show.intervalUnits, 333667);
  // A rate fills the interval in units but leaves the interval in seconds empty, so it stays known
  // which key the file gave.
  EXPECT_FALSE(show.intervalSeconds);
  EXPECT_EQ(show.width, 1280);
  EXPECT_EQ(show.height, 720);
  EXPECT_EQ(show.bitCount, 32);
  EXPECT_EQ(show.fit, Fit::Crop);
  EXPECT_EQ(show.easing, 3);
  EXPECT_EQ(show.softnessThousandths, 250);
  EXPECT_EQ(show.smooth, false);
}

TEST(ShowFile, ReadsEachValueInEveryFormItTakes) {
  struct Case {
    std::string_view text;
    ShowFile expected;
  };
  // Starts from a default show and changes only the named fields, so each row also checks that the
  // parser leaves the other fields at their defaults.
  const auto with = [](auto setter) {
    ShowFile show;
    setter(show);
    return show;
  };
  const Case cases[] = {
      {"", ShowFile()},
      {"# only a comment\n\n   \n", ShowFile()},
      {"kind = 0", with([](ShowFile& s) { s.kind = 0; })},
      {"kind = fade-through-black", with([](ShowFile& s) { s.kind = 0; })},
      {"interval = 0.029", with([](ShowFile& s) {
         // 29 whole milliseconds at 10000 units each.
         s.intervalSeconds = 0.029;
         s.intervalUnits = 290000;
       })},
      {"interval = 10", with([](ShowFile& s) {
         // The longest interval taken; 10.001 is refused in the table of bad files.
         s.intervalSeconds = 10;
         s.intervalUnits = 100000000;
       })},
      {"fps = 1000", with([](ShowFile& s) {
         // The highest rate taken, 1 ms a frame; 1001 is refused below.
         s.framesPerSecond = 1000;
         s.intervalUnits = 10000;
       })},
      {"from = /home/me/a.png\nto = Z:\\b.png", with([](ShowFile& s) {
         // A path that starts with a slash or a drive letter is already absolute, so the folder is
         // not put in front of it.
         s.fromPath = "/home/me/a.png";
         s.toPath = "Z:\\b.png";
       })},
      {"duration = 0", with([](ShowFile& s) { s.durationSeconds = 0; })},
      {"size = 1x8192", with([](ShowFile& s) {
         // Both ends of the range for a side: 0 and 8193 are refused below.
         s.width = 1;
         s.height = 8192;
       })},
      {"smooth = YES", with([](ShowFile& s) { s.smooth = true; })},
      {"easing = 0\nsoftness = 1", with([](ShowFile& s) {
         // Easing may be given by number as well as by name, and softness 1 is the top of its
         // range, stored as 1000 thousandths.
         s.easing = 0;
         s.softnessThousandths = 1000;
       })},
      {"to = a = b.png", with([](ShowFile& s) { s.toPath = "C:\\shows\\a = b.png"; })},
      {"to = a#1.png  # the first\nkind = cut\t# a comment after a tab", with([](ShowFile& s) {
         // A # inside a value belongs to it, while one after a space or a tab starts a comment.
         // The name therefore keeps \"#1\" and loses \"# the first\".
         s.toPath = "C:\\shows\\a#1.png";
         s.kind = 2;
       })},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.text));
    ShowFile show;
    ShowFileError error;
    ASSERT_TRUE(ParseShowFile(testCase.text, kFolder, &show, &error)) << error.line << ": " << error.message;
    const ShowFile& expected = testCase.expected;
    EXPECT_EQ(show.fromPath, expected.fromPath);
    EXPECT_EQ(show.toPath, expected.toPath);
    EXPECT_EQ(show.kind, expected.kind);
    EXPECT_EQ(show.durationSeconds, expected.durationSeconds);
    EXPECT_EQ(show.framesPerSecond, expected.framesPerSecond);
    EXPECT_EQ(show.intervalSeconds, expected.intervalSeconds);
    EXPECT_EQ(show.intervalUnits, expected.intervalUnits);
    EXPECT_EQ(show.width, expected.width);
    EXPECT_EQ(show.height, expected.height);
    EXPECT_EQ(show.bitCount, expected.bitCount);
    EXPECT_EQ(show.fit, expected.fit);
    EXPECT_EQ(show.easing, expected.easing);
    EXPECT_EQ(show.softnessThousandths, expected.softnessThousandths);
    EXPECT_EQ(show.smooth, expected.smooth);
  }
}

TEST(ShowFile, RefusesABadFileWholeAtTheLineAtFault) {
  struct Case {
    std::string_view text;
    int line;
    std::string_view message;  // a part of the message
  };
  const Case cases[] = {
      {"kind = cut\ncolour = red", 2, "unknown key \"colour\""},
      {"kind = cut\nkind = dissolve", 2, "second time"},
      {"# fine\nduration 2", 2, "key = value"},
      {"from =", 1, "no value"},
      {"kind = wipe", 1, "dissolve"},
      {"kind = 99", 1, "not a kind"},
      {"duration = -1", 1, "0 or more"},
      {"duration = 2s", 1, "duration"},
      {"duration = nan", 1, "duration"},
      {"duration = 1e300", 1, "duration"},
      {"fps = 0", 1, "rate"},
      {"fps = 0.09", 1, "rate"},
      {"fps = 1001", 1, "rate"},
      {"interval = 0.0015", 1, "milliseconds"},
      {"interval = 10.001", 1, "milliseconds"},
      {"fps = 25\ninterval = 0.04", 2, "give one of them"},
      {"size = 0x240", 1, "WIDTHxHEIGHT"},
      {"size = 8193x1", 1, "WIDTHxHEIGHT"},
      {"size = 320 x 240", 1, "WIDTHxHEIGHT"},
      {"size = -320x240", 1, "WIDTHxHEIGHT"},
      {"format = rgb16", 1, "rgb24 or rgb32"},
      {"fit = fill", 1, "letterbox, crop or stretch"},
      {"fit = 1", 1, "letterbox"},
      {"easing = bounce", 1, "linear"},
      {"softness = 1.5", 1, "softness"},
      {"softness = 0.0005", 1, "softness"},
      {"smooth = maybe", 1, "yes or no"},
      {"\n\nfrom = \xC3(.png", 3, "UTF-8"},
      {"from = a\xC0\xAF.png", 1, "UTF-8"},
      {std::string_view("from = a\0.png", 12), 1, "UTF-8"},
      {"Kind = cut", 1, "unknown key"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.text));
    ShowFile show;
    // Several rows hold a good line before the bad one: \"kind = cut\" is read as 2 before
    // \"colour\" fails. The 7 survives only if the parser hands over its result after the whole
    // text has passed.
    show.kind = 7;  // a refused file leaves what it was given as it was
    ShowFileError error;
    ASSERT_FALSE(ParseShowFile(testCase.text, kFolder, &show, &error));
    EXPECT_EQ(error.line, testCase.line);
    // Only a part is compared, so the rest of the wording may change without breaking the table.
    EXPECT_NE(error.message.find(testCase.message), std::string::npos) << error.message;
    EXPECT_EQ(show.kind, 7);
    EXPECT_FALSE(show.fromPath);
  }
}

// Either slash counts as a separator and is kept in the result, the form kFolder has. A bare file
// name has no folder and gives an empty one.
TEST(ShowFile, TheFolderOfAPathEndsAtItsLastSeparator) {
  EXPECT_EQ(FolderOf("Z:\\home\\show.molvane"), "Z:\\home\\");
  EXPECT_EQ(FolderOf("shows/a/show.molvane"), "shows/a/");
  EXPECT_EQ(FolderOf("show.molvane"), "");
}

}  // namespace
}  // namespace molvane::show
