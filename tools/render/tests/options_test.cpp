// The command line: accepted forms, defaults, and one clear message for each mistake.
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

#include "kinds.h"
#include "text.h"

namespace molvane::render {
namespace {

// Passes the arguments alone, without a program name in front: the first element is already an
// option or a picture. Only the pointers are copied, so the strings behind them must outlive the
// call, as literals do and as a c_str() does while its wstring lives. An empty list arrives as a
// count of 0, and data() may then be null, so the count has to be looked at before the array.
bool Parse(std::vector<const wchar_t*> arguments, RenderOptions* options, std::string* error) {
  return ParseOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

// Pins what a run without arguments does. A default changed in the parser has to be changed here
// too, and in the usage text compared further down, which states the same values in words.
TEST(RenderOptions, DefaultsRenderTheBuiltInPairToAnAvi) {
  RenderOptions options;
  std::string error;
  // ASSERT rather than EXPECT: after a refused parse the fields need not be filled, and the checks
  // below would only bury the parser's own message.
  ASSERT_TRUE(Parse({}, &options, &error)) << error;
  EXPECT_TRUE(options.fromPath.empty());
  EXPECT_TRUE(options.toPath.empty());
  EXPECT_EQ(options.outPath, kDefaultOutPath);
  EXPECT_EQ(options.kind, CrossDissolve);
  EXPECT_EQ(options.durationSeconds, 1.0);
  EXPECT_EQ(options.intervalSeconds, 0.04);
  EXPECT_EQ(options.fit, FitMode::Letterbox);
  EXPECT_FALSE(options.printGraph);
  // Compares addresses, not contents: the option has to point at the one shared codec object, and
  // a copy with equal fields would fail.
  EXPECT_EQ(options.codec, &kMotionJpeg);
  EXPECT_EQ(options.quality, 90);
  EXPECT_FALSE(options.overwrite);
}

// Mixes pictures and options in one line, which checks that an option takes the word after it as
// its value and that a bare word counts as a picture wherever it stands.
TEST(RenderOptions, AcceptsEveryForm) {
  RenderOptions options;
  std::string error;
  // The value cut goes to --kind, so the next bare word, b.jpg, is the second picture and not the
  // third. Were cut counted as a picture, the line would have three sources and make a slideshow
  // instead of a pair.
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
  // Exact equality on purpose: 0.1 has no exact double, so this holds only if the parser rounds
  // the text to the same nearest double as the compiler does the literal.
  EXPECT_EQ(options.intervalSeconds, 0.1);
  EXPECT_EQ(options.fit, FitMode::Crop);
  EXPECT_EQ(options.framesDirectory, L"dir");
  EXPECT_EQ(options.sheetPath, L"s.png");
  EXPECT_TRUE(options.outPath.empty()) << "no .avi unless asked, once another output is";
  EXPECT_TRUE(options.printGraph);
  // rgb24 gives the same object as uncompressed. It is accepted here because no --format is given
  // and the frames are 24-bit by default; with rgb32 frames it is refused, as the table of
  // mistakes shows.
  EXPECT_EQ(options.codec, &kUncompressed);
  EXPECT_EQ(options.quality, 75);
  EXPECT_TRUE(options.overwrite);
}

// Sources from bare words and from --list share one sequence in command-line order, each marked as
// list or not. Keeping the two sorts in separate containers would lose where a list stands among
// the pictures.
TEST(RenderOptions, SlideshowSourcesKeepTheirOrderAndKindsTheirTurn) {
  RenderOptions options;
  std::string error;
  // The list of kinds mixes names with a value: 2 stands for Cut, so three entries are expected in
  // the order written.
  ASSERT_TRUE(Parse({L"a.png", L"--list", L"more.txt", L"photos", L"--kind", L"dissolve,fade-through-black,2",
                     L"--hold", L"3.5"},
                    &options, &error))
      << error;
  // Asserted, since the lines below index the first three elements and a shorter vector would be
  // read past its end.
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

  // Parses into the options just used for the slideshow. The parser must therefore reset what an
  // earlier call left: the hold of 3.5, its given flag and the three kinds all have to be gone, or
  // the checks below fail.
  ASSERT_TRUE(Parse({L"a.png", L"b.png"}, &options, &error)) << error;
  EXPECT_EQ(options.fromPath, L"a.png");
  EXPECT_EQ(options.toPath, L"b.png");
  EXPECT_EQ(options.holdSeconds, kDefaultHoldSeconds);
  EXPECT_FALSE(options.holdGiven);
  // Without --kind the list is not empty but holds the default as its one entry, so code that
  // takes the kinds in turn or reads the first needs no special case.
  EXPECT_EQ(options.kinds, (std::vector<LONG>{kDefaultKind}));
}

// A range may be given with one end or both; an end left out is filled in from the defaults, the
// start with 0 and the stop with the duration.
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
  // --codec is not an output, so no output is named and the default path comes back in place of
  // a.avi. The stop of 0.6 from the call before must not survive either: it becomes the default
  // duration, 1.0.
  ASSERT_TRUE(Parse({L"--start", L"0.5", L"--codec", L"rgb24"}, &options, &error)) << error;
  EXPECT_EQ(options.outPath, kDefaultOutPath) << "the default video, of that part";
  EXPECT_EQ(options.stopSeconds, 1.0);
}

TEST(RenderOptions, KindsByNameAndNumber) {
  // The values are written as plain numbers rather than as the named constants, so that
  // renumbering a kind fails here instead of quietly changing what a command line with a number
  // means.
  const struct {
    const wchar_t* text;
    LONG kind;
  } cases[] = {
      {L"fade-through-black", 0}, {L"dissolve", 1}, {L"cut", 2}, {L"black", 3}, {L"0", 0}, {L"3", 3}};
  for (const auto& entry : cases) {
    // Fresh options for each entry, so that a kind left by the entry before cannot make this one
    // pass.
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse({L"--kind", entry.text}, &options, &error)) << error;
    EXPECT_EQ(options.kind, entry.kind);
  }
}

// Every kind of the header's list, by its name and by its value, alone and in a list;
// all is the whole list in its order, where it stands in a list.
TEST(RenderOptions, EveryKindOfTheListByNameOrValueAndAllOfThem) {
  // Gathered in the table's own order, which is the order all has to give further down.
  std::vector<LONG> every;
  // Walks the table itself, so a kind added to it is tested without a change here.
  for (const KindEntry& entry : kKinds) {
    SCOPED_TRACE(entry.name);
    // The two texts are temporaries held by the braced list, which lives until the loop ends; the
    // pointer from c_str() below is therefore good for the whole parse.
    for (const std::wstring& text : {Wide(entry.name), std::to_wstring(entry.kind)}) {
      RenderOptions options;
      std::string error;
      ASSERT_TRUE(Parse({L"--kind", text.c_str()}, &options, &error)) << error;
      // The braces matter: they make a list of one kind. With parentheses the value would be taken
      // as a length, and kind 3 would give three zeros.
      EXPECT_EQ(options.kinds, std::vector<LONG>{entry.kind});
    }
    every.push_back(entry.kind);
  }
  const struct {
    const wchar_t* text;
    std::vector<LONG> kinds;
  } lists[] = {
      {L"all", every},
      {L"cut,all",
       [&] {
         // The kind named before all is put in front of the full list and nothing is removed from
         // that list, so a kind can stand in the result twice.
         std::vector<LONG> kinds{Cut};
         kinds.insert(kinds.end(), every.begin(), every.end());
         return kinds;
       }()},
  };
  for (const auto& list : lists) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse({L"--kind", list.text}, &options, &error)) << error;
    EXPECT_EQ(options.kinds, list.kinds) << Utf8(list.text);
    // The single kind, used for a plain transition, must agree with the head of the list even when
    // the list came from all.
    EXPECT_EQ(options.kind, list.kinds.front());
  }
  // The values between and around the kinds' are no kind, whatever the list holds.
  std::vector<std::wstring> refused = {L"All", L"all,", L"-1", L"2147483648"};
  // Finds values next to a kind that are not kinds themselves. For kind 3 the neighbours are 2, a
  // kind and so skipped, and 4, which is added. The check through KindName keeps this right when
  // the table grows or has gaps; a value added twice is merely tested twice.
  for (const KindEntry& entry : kKinds) {
    for (LONG neighbour : {entry.kind - 1, entry.kind + 1}) {
      if (KindName(neighbour) == nullptr) refused.push_back(std::to_wstring(neighbour));
    }
  }
  // The fixed texts each miss in their own way: All differs from all only in case, the comma in
  // all, leaves an empty item behind it, and 2147483648 is one more than a LONG can hold, so it
  // must be refused rather than wrap round to a negative number.
  for (const std::wstring& text : refused) {
    RenderOptions options;
    std::string error;
    EXPECT_FALSE(Parse({L"--kind", text.c_str()}, &options, &error)) << Utf8(text);
    // Checks only the opening up to the quote, because the message quotes the item at fault and
    // not the whole argument: for all, that is the empty item after the comma.
    EXPECT_EQ(error.find("--kind '"), 0u) << error;
    // The ranges come from the same function the message uses, so this proves that the message
    // carries them, not that they are right.
    EXPECT_NE(
        error.find("' is not a kind: a name or value that --kinds lists (" + KindValueRanges() + "), or all"),
        std::string::npos)
        << error;
  }
}

// The style is asked of the filter only when an option gives it; the softness in the
// thousandths the filter takes, rounded.
TEST(RenderOptions, TheStyleOnlyWhenAsked) {
  // The given flag is separate from the values: --easing linear and --softness 0 yield the same
  // zeros as no option at all, yet count as asked. The rounding is to the nearest thousandth:
  // 0.0004 is 0.4 and gives 0, 0.0006 is 0.6 and gives 1, 0.1234 is 123.4 and gives 123.
  const struct {
    std::vector<const wchar_t*> arguments;
    bool given;
    LONG easing, softness;
  } cases[] = {
      {{}, false, 0, 0},
      {{L"--easing", L"linear"}, true, 0, 0},
      {{L"--easing", L"ease-in"}, true, 1, 0},
      {{L"--easing", L"ease-out"}, true, 2, 0},
      {{L"--easing", L"ease-in-out", L"--softness", L"0.25"}, true, 3, 250},
      {{L"--softness", L"0"}, true, 0, 0},
      {{L"--softness", L"1"}, true, 0, 1000},
      {{L"--softness", L"0.0004"}, true, 0, 0},
      {{L"--softness", L"0.0006"}, true, 0, 1},
      {{L"--softness", L"0.1234"}, true, 0, 123},
  };
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse(entry.arguments, &options, &error)) << error;
    // Reads the style from the finished request, not from the options, so the parsing and the
    // conversion to thousandths are tested together.
    const RenderRequest request = RequestFor(options, {});
    EXPECT_EQ(request.filter.style.given, entry.given);
    EXPECT_EQ(request.filter.style.easing, entry.easing);
    EXPECT_EQ(request.filter.style.softness, entry.softness);
  }
}

// A catalogue: every kind unless --kind names some, its own cell size unless --size gives one.
TEST(RenderOptions, ACatalogueOfEveryKindOrOfThoseNamed) {
  RenderOptions options;
  std::string error;
  // Two defaults differ from those of a video: the kinds are the full list instead of dissolve
  // alone, and the cell has its own size instead of the usual frame size.
  ASSERT_TRUE(Parse({L"--catalogue", L"c.png"}, &options, &error)) << error;
  EXPECT_EQ(options.kinds, EveryKind());
  EXPECT_EQ(options.width, kDefaultCatalogueCellWidth);
  EXPECT_EQ(options.height, kDefaultCatalogueCellHeight);
  EXPECT_TRUE(options.outPath.empty()) << "no video beside it";
  EXPECT_EQ(RequestFor(options, {}).cataloguePath, L"c.png");
  // The ending is matched without regard to case, as c.PNG shows. Two pictures are allowed beside
  // a catalogue, while three make a show and are refused. The kinds keep the order given, cut
  // before dissolve, which is not the order of their values.
  ASSERT_TRUE(
      Parse({L"a.png", L"b.png", L"--catalogue", L"c.PNG", L"--kind", L"cut,dissolve", L"--size", L"64x48"},
            &options, &error))
      << error;
  EXPECT_EQ(options.kinds, (std::vector<LONG>{Cut, CrossDissolve}));
  EXPECT_EQ(options.width, 64);
  EXPECT_EQ(options.height, 48);
  ASSERT_TRUE(Parse({L"--kinds"}, &options, &error)) << error;
  EXPECT_TRUE(options.listKinds);
}

// Covers values that cannot be read, values out of range and options that exclude each other. An
// interval of 0.0015 s is 1.5 ms and one of 10.0001 s is 10000.1 ms, so neither is whole. A range
// message names both ends even when one was given: --start -0.1 is reported with the stop filled
// in as 1.
TEST(RenderOptions, EachMistakeGetsOneLineNamingIt) {
  const struct {
    std::vector<const wchar_t*> arguments;
    // The beginning of the message expected, not necessarily all of it. Several entries stop early
    // where another one already spells out the rest, so a change of wording touches few lines.
    const char* message;
  } cases[] = {
      {{L"--kind", L"wipe"}, "--kind 'wipe' is not a kind: a name or value that --kinds lists ("},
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
      {{L"--fit", L"fill"}, "--fit 'fill' is not letterbox, crop, stretch or blur"},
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
      // A show is refused whatever the range, not measured against one transition's length.
      {{L"--hold", L"2", L"--start", L"2", L"--stop", L"4"},
       "--start and --stop render part of one transition, not of a slideshow"},
      {{L"--list", L"l.txt", L"--stop", L"0.5"}, "--start and --stop render part of one transition"},
      {{L"a.png", L"b.png", L"c.png", L"--start", L"5"}, "--start and --stop render part of one transition"},
      // Zero would be read as no rate, and the default interval rendered.
      {{L"--fps", L"0"}, "--fps '0' is not a rate: a rate is 0.1 to 1000 frames a second"},
      {{L"--fps", L"-0"}, "--fps '-0' is not a rate"},
      {{L"--shuffle", L"--seed", L"x"}, "--seed 'x' is not a whole number from 0 to 4294967295"},
      {{L"--shuffle", L"--seed", L"-1"}, "--seed '-1' is not a whole number"},
      {{L"--shuffle", L"--seed", L"4294967296"}, "--seed '4294967296' is not a whole number"},
      {{L"--seed", L"4"}, "--seed orders the pictures --shuffle draws: add --shuffle"},
      {{L"--out", L"show.mp4"},
       "--out 'show.mp4' does not end in .avi or .y4m, and is not - (standard output)"},
      {{L"--out", L"show.y4m", L"--size", L"320x239"},
       "--out 'show.y4m' writes 4:2:0 video, whose sides are even: --size 320x239 is not"},
      {{L"--out", L"-", L"--graph"}, "--graph prints to standard output, which --out - fills with the video"},
      {{L"--easing", L"cubic"}, "--easing 'cubic' is not linear, ease-in, ease-out or ease-in-out"},
      {{L"--easing", L""}, "--easing '' is not linear"},
      {{L"--softness", L"-0.1"}, "--softness '-0.1' is not a fraction from 0 to 1"},
      {{L"--softness", L"1.001"}, "--softness '1.001' is not a fraction from 0 to 1"},
      {{L"--softness", L"nan"}, "--softness 'nan' is not a fraction from 0 to 1"},
      {{L"--softness", L"half"}, "--softness 'half' is not a fraction from 0 to 1"},
      {{L"--softness"}, "--softness needs a value"},
      {{L"--catalogue", L"c.avi"}, "--catalogue 'c.avi' does not end in .png"},
      {{L"--catalogue", L""}, "--catalogue needs a non-empty path"},
      {{L"--catalogue", L"c.png", L"--out", L"v.avi"},
       "--catalogue is an output of its own: give it without --out, --sheet or --frames"},
      {{L"--catalogue", L"c.png", L"--sheet", L"s.png"}, "--catalogue is an output of its own"},
      {{L"--frames", L"f", L"--catalogue", L"c.png"}, "--catalogue is an output of its own"},
      {{L"--catalogue", L"c.png", L"--hold", L"1"}, kCatalogueOfShowRefusal},
      {{L"a.png", L"b.png", L"c.png", L"--catalogue", L"c.png"}, kCatalogueOfShowRefusal},
      {{L"--list", L"l.txt", L"--catalogue", L"c.png"}, kCatalogueOfShowRefusal},
      {{L"--catalogue", L"c.png", L"--stop", L"0.5"}, kCatalogueOfShowRefusal},
  };
  // Some entries guard a boundary that is easily lost: 4294967296 is one past the largest 32-bit
  // seed, -0 compares equal to zero, and nan compares false with both bounds, so a softness test
  // that only looks for values below 0 or above 1 would let it through.
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    EXPECT_FALSE(Parse(entry.arguments, &options, &error)) << entry.message;
    // Position 0 means the message starts with the expected text; when it is absent, find gives
    // npos and the check fails as well.
    EXPECT_EQ(error.find(entry.message), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Uncompressed is the frames in --format; rgb24, its older name, only where it says the truth.
TEST(RenderOptions, TheCodecAndTheIntervalAskedOfTheFilter) {
  const struct {
    std::vector<const wchar_t*> arguments;
    const VideoCodec* codec;
    WORD bitCount;
    // Ten million units make a second. 30 frames a second give 333333.3, rounded to 333333, and
    // 29.97 give 333667. Neither is a whole number of milliseconds, which --interval would demand,
    // so --fps must not go through that rule. 1.001 s has no exact double, and cutting off instead
    // of rounding could land one unit short.
    long long interval;  // 100 ns units
  } cases[] = {
      {{}, &kMotionJpeg, 24, 400000},
      {{L"--codec", L"uncompressed", L"--format", L"rgb32"}, &kUncompressed, 32, 400000},
      {{L"--codec", L"rgb24", L"--format", L"rgb24"}, &kUncompressed, 24, 400000},
      {{L"--codec", L"mjpeg", L"--format", L"rgb32", L"--fps", L"30"}, &kMotionJpeg, 32, 333333},
      {{L"--fps", L"29.97"}, &kMotionJpeg, 24, 333667},
      {{L"--interval", L"1.001"}, &kMotionJpeg, 24, 10010000},
  };
  for (const auto& entry : cases) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(Parse(entry.arguments, &options, &error)) << error;
    EXPECT_EQ(options.codec, entry.codec);
    // The pixel format is independent of the codec: Motion-JPEG with rgb32 keeps 32-bit frames,
    // and only the name rgb24 ties the two together.
    EXPECT_EQ(options.bitCount, entry.bitCount);
    EXPECT_EQ(FrameIntervalUnits(options), entry.interval);
  }
}

// Word for word: the usage text is made from the option table and the kinds' names.
TEST(RenderOptions, UsageTextListsEveryOptionInItsColumns) {
  // A new option or a reworded description has to be entered here as well. Descriptions begin
  // after 21 characters; where an option with its value is too long for that, as --softness
  // FRACTION is, two spaces follow it instead, and continuation lines return to the column.
  const std::string expected =
      "usage: molvane-render [FROM TO] [options]\n"
      "       molvane-render PICTURE PICTURE PICTURE... [--hold SEC] [options]\n"
      "       molvane-render SHOW.molvane [options]   (the options given win over the file's)\n"
      "Renders a transition between two pictures (PNG, JPEG, BMP, GIF, TIFF) through the\n"
      "Molvane filter in a DirectShow graph. Without FROM and TO, two built-in pictures are used.\n"
      "Three or more pictures, a folder, a --list or --hold make a slideshow in one video: each\n"
      "picture held, then a transition into the next. A folder gives its pictures in name order.\n"
      "\n"
      "  --kind KIND[,KIND...]  a name or value that --kinds lists, dissolve by default; all:\n"
      "                     every kind in turn; a slideshow takes the kinds of a list in turn\n"
      "  --kinds            list every kind: its value, its name and what it does\n"
      "  --easing CURVE     how the progress moves: linear (default), ease-in, ease-out, ease-in-out\n"
      "  --softness FRACTION  an edge's blended band, a fraction of the frame's larger side\n"
      "                     from 0 (default: hard edges) to 1\n"
      "  --duration SEC     length of each transition in seconds (default 1)\n"
      "  --hold SEC         a slideshow's time on each picture in seconds (default 2)\n"
      "  --list FILE        pictures named in FILE, one path a line (relative to FILE's folder), each\n"
      "                     optionally followed by hold=SEC kind=KIND duration=SEC of its own\n"
      "  --recursive        a folder gives the pictures of its subfolders too, in path order\n"
      "  --shuffle          the pictures in a random order; --seed N gives the same order again\n"
      "  --seed N           the order --shuffle draws, 0 to 4294967295 (default: a new one each run)\n"
      "  --skip-unreadable  leave out a picture that cannot be decoded, with a warning naming it\n"
      "                     (by default it stops the run)\n"
      "  --interval SEC     time between frames, whole milliseconds from 0.001 to 10 s (default 0.04)\n"
      "  --fps RATE         frames a second, in place of --interval (30 and 29.97 exactly)\n"
      "  --size WxH         frame size in pixels, 1 to 8192 a side (default 320x240)\n"
      "  --format FORMAT    the frames' pixels: rgb24 (default) or rgb32\n"
      "  --percent-steps    move in whole percents; otherwise the smooth blend is asked for\n"
      "                     (steps of 1/1024, a picture dissolving into itself stays itself)\n"
      "  --start SEC        render from this media time on (default 0)\n"
      "  --stop SEC         render up to this media time (default: the duration)\n"
      "  --fit MODE         letterbox (default: whole picture, black bars), crop, stretch, blur\n"
      "  --out FILE.avi     the video (the default output: transition.avi); FILE.y4m or - (standard\n"
      "                     output) writes it as a YUV4MPEG2 stream any encoder reads\n"
      "  --codec CODEC      mjpeg (default: Motion-JPEG) or uncompressed (the frames in\n"
      "                     --format); rgb24 is uncompressed for --format rgb24 only\n"
      "  --quality Q        JPEG quality of an mjpeg video, 1 to 100 (default 90)\n"
      "  --audio FILE       a music track (WAV, MP3, any sound the system decodes) in the video as\n"
      "                     16-bit PCM, cut at its end; beside FILE.y4m it goes into FILE.wav\n"
      "  --audio-fade SEC   fade the track out over the show's last SEC seconds (default 2; 0: none)\n"
      "  --fit-audio        every hold lengthened or shortened alike, so that the show ends with the track\n"
      "  --frames DIR       one PNG a frame, frame-0000.png, ...\n"
      "  --overwrite        let --frames replace the frame files already in DIR\n"
      "  --sheet FILE.png   a contact sheet: the frames in a grid, each labelled with its media time\n"
      "  --catalogue FILE.png  a sheet of every kind (or of --kind's), a row each, at 0, 25, 50, 75\n"
      "                     and 100 %, each frame of --size (default 160x120)\n"
      "  --graph            print the graph: filters, pins, media types, allocator properties\n"
      "  --help             this text\n";
  EXPECT_EQ(Usage(), expected);
}

TEST(RenderOptions, ThePictureSwitchesAndTheSeed) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(Parse({L"photos"}, &options, &error)) << error;
  // One check for four switches: it fails if one of them is on by default, without telling which.
  EXPECT_FALSE(options.recursive || options.shuffle || options.seedGiven || options.skipUnreadable);
  ASSERT_TRUE(Parse({L"photos", L"--recursive", L"--shuffle", L"--seed", L"4294967295", L"--skip-unreadable"},
                    &options, &error))
      << error;
  EXPECT_TRUE(options.recursive);
  EXPECT_TRUE(options.shuffle);
  EXPECT_TRUE(options.seedGiven);
  // The largest seed accepted, all 32 bits set; it would come out wrong if it passed through a
  // signed 32-bit number on the way.
  EXPECT_EQ(options.seed, 4294967295ul);
  EXPECT_TRUE(options.skipUnreadable);
  // The flag records that --start or --stop was typed, not that the fields hold values, since the
  // stop is filled in from the duration anyway.
  EXPECT_FALSE(options.rangeGiven);
  ASSERT_TRUE(Parse({L"a.png", L"b.png", L"--stop", L"0.5"}, &options, &error)) << error;
  EXPECT_TRUE(options.rangeGiven) << "refused once the sources turn out to make a show";
}

TEST(RenderOptions, RefusableValuesPassThroughToTheFilter) {
  // The filter, not the parser, decides what a duration or an interval may be.
  RenderOptions options;
  std::string error;
  // Both texts are numbers, and 0 is a whole count of milliseconds, so the parser has nothing to
  // object to. The rule that start and stop lie within the duration must not run when neither is
  // given: no range could satisfy it with a duration of -1. A rate of 0 differs, and --fps refuses
  // it at once.
  ASSERT_TRUE(Parse({L"--duration", L"-1", L"--interval", L"0"}, &options, &error)) << error;
  EXPECT_EQ(options.durationSeconds, -1.0);
  EXPECT_EQ(options.intervalSeconds, 0.0);
}

}  // namespace
}  // namespace molvane::render
