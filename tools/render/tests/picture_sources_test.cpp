// Pictures from folders and lists, and when a command line makes a slideshow.
#include "picture_sources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "com_test.h"
#include "png_writer.h"
#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using testing::TemporaryFolder;

// The ASSERT leaves only this helper, so a test goes on after a failed create with the failure
// recorded. CREATE_ALWAYS truncates a file already there, which lets the loops below rewrite
// list.txt for each case.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST(PictureSources, AFolderGivesItsPicturesInNameOrder) {
  TemporaryFolder folder;
  // A single x is no image, so these files have to be accepted without being decoded. The text
  // file drops out by its extension, .hidden.png in spite of its own.
  for (const wchar_t* name : {L"b.JPG", L"A.png", L"c.tiff", L"notes.txt", L".hidden.png", L"a2.gif"}) {
    WriteBytes(folder.File(name), "x");
  }
  // A folder whose name ends like a picture's must not be listed as one, so the extension alone
  // does not decide.
  CreateDirectoryW(folder.File(L"sub.png").c_str(), nullptr);
  std::vector<std::wstring> pictures;
  std::string error;
  ASSERT_EQ(FolderPictures(folder.Path(), &pictures, &error), S_OK) << error;
  EXPECT_EQ(pictures, (std::vector<std::wstring>{folder.File(L"A.png"), folder.File(L"a2.gif"),
                                                 folder.File(L"b.JPG"), folder.File(L"c.tiff")}));

  pictures.clear();
  ASSERT_EQ(FolderPictures(folder.Path() + L"\\", &pictures, &error), S_OK) << error;
  EXPECT_EQ(pictures.front(), folder.File(L"A.png")) << "one separator after a trailing one";
}

TEST(PictureSources, AListNamesPicturesFromItsOwnFolder) {
  TemporaryFolder folder;
  CreateDirectoryW(folder.File(L"trip").c_str(), nullptr);
  WriteBytes(folder.File(L"trip\\2.png"), "x");
  WriteBytes(folder.File(L"trip\\1.png"), "x");
  // Neither this file nor first.png is ever created: a listed path need not exist. Only trip has
  // to be on disk, to be recognised as a folder and replaced by its pictures, in name order
  // although 2.png was written first.
  const std::wstring elsewhere = folder.File(L"elsewhere.png");
  // A byte-order mark, CRLF endings, blank lines, a rooted path, a folder, a name outside ASCII.
  WriteBytes(folder.File(L"list.txt"),
             "\xEF\xBB\xBF"
             "first.png\r\n\r\n  \r\n" +
                 Utf8(elsewhere) + "\r\ntrip\r\nK\xC3\xB6ln.jpg");
  std::vector<std::wstring> pictures;
  std::string error;
  ASSERT_EQ(ListedPictures(folder.File(L"list.txt"), &pictures, &error), S_OK) << error;
  // Blank and space-only lines give nothing, and the rooted path stays as written. The last line
  // counts although no line ending follows it, and its bytes C3 B6 become the single character
  // U+00F6.
  EXPECT_EQ(pictures,
            (std::vector<std::wstring>{folder.File(L"first.png"), elsewhere, folder.File(L"trip\\1.png"),
                                       folder.File(L"trip\\2.png"), folder.File(L"K\u00f6ln.jpg")}));
}

// Notepad's "Unicode" is UTF-16 with a byte-order mark, in either order.
TEST(PictureSources, AUtf16ListIsReadByItsByteOrderMark) {
  TemporaryFolder folder;
  const std::wstring text = L"one.png\r\nK\u00f6ln.jpg\r\n";
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t character : text) {
      // U+00F6 splits into low byte F6 and high byte 00, written F6 00 after the mark FF FE and 00
      // F6 after FE FF.
      const char low = static_cast<char>(character & 0xFF), high = static_cast<char>(character >> 8);
      // The braces build a string of exactly two characters, zero bytes included; appended as a C
      // string, the pair would end at its first zero.
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    WriteBytes(folder.File(L"list.txt"), bytes);
    std::vector<std::wstring> pictures;
    std::string error;
    ASSERT_EQ(ListedPictures(folder.File(L"list.txt"), &pictures, &error), S_OK) << error;
    EXPECT_EQ(pictures, (std::vector<std::wstring>{folder.File(L"one.png"), folder.File(L"K\u00f6ln.jpg")}))
        << (little ? "little-endian" : "big-endian");
  }
}

// Whatever in a list is refused, the line names the list, and holds no raw control character.
TEST(PictureSources, AListsRefusalsNameTheListAndItsLine) {
  TemporaryFolder folder;
  CreateDirectoryW(folder.File(L"empty").c_str(), nullptr);
  WriteBytes(folder.File(L"here.png"), "x");
  const struct {
    // The first case passes its length, 20 bytes for ten characters of two bytes each, because a
    // string built from the literal alone would end at the zero after h.
    std::string bytes;
    std::string message;  // after "the list 'PATH'", the start of the line
  } cases[] = {
      // UTF-16 without its mark: every other byte a zero.
      {std::string("h\0e\0r\0e\0.\0p\0n\0g\0\r\0\n\0", 20),
       ", line 1, is not a path: the list is one path a line, in UTF-8 or UTF-16 with its byte-order mark"},
      {"here.png\nnot\rthere.png\n", ", line 2, is not a path"},
      {"empty\n", ", line 1: the folder '" + Utf8(folder.File(L"empty")) + "' holds no pictures"},
  };
  for (const auto& entry : cases) {
    WriteBytes(folder.File(L"list.txt"), entry.bytes);
    std::vector<std::wstring> pictures;
    std::string error;
    EXPECT_TRUE(FAILED(ListedPictures(folder.File(L"list.txt"), &pictures, &error)));
    EXPECT_EQ(error.find("the list '" + Utf8(folder.File(L"list.txt")) + "'" + entry.message), 0u) << error;
    EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char c) { return c == '\r' || c == '\n'; }));
  }
}

TEST(PictureSources, RecursiveReadsSubfoldersAfterEachFoldersOwnPictures) {
  TemporaryFolder folder;
  for (const wchar_t* name : {L"b", L"a", L"a\\inner", L".hidden"})
    CreateDirectoryW(folder.File(name).c_str(), nullptr);
  // z.png sorts after a and b by name yet is expected first, because a folder's own pictures come
  // before those of its subfolders. In the same way a\y.png precedes a\inner\x.png, and both come
  // before b\w.png.
  for (const wchar_t* name : {L"z.png", L"a\\y.png", L"a\\inner\\x.png", L"b\\w.png", L".hidden\\v.png"})
    WriteBytes(folder.File(name), "x");
  std::vector<std::wstring> pictures;
  std::string error;
  ASSERT_EQ(FolderPictures(folder.Path(), &pictures, &error), S_OK) << error;
  EXPECT_EQ(pictures, (std::vector<std::wstring>{folder.File(L"z.png")})) << "subfolders only when asked";
  pictures.clear();
  FolderReading recursive;
  recursive.recursive = true;
  FolderFindings findings;
  ASSERT_EQ(FolderPictures(folder.Path(), &pictures, &error, recursive, &findings), S_OK) << error;
  EXPECT_EQ(pictures, (std::vector<std::wstring>{folder.File(L"z.png"), folder.File(L"a\\y.png"),
                                                 folder.File(L"a\\inner\\x.png"), folder.File(L"b\\w.png")}));
  EXPECT_EQ(findings.folders.size(), 4u) << "the folder and its three subfolders";
  // Only subfolders of pictures: the folder gives them and is no empty folder.
  TemporaryFolder nested;
  CreateDirectoryW(nested.File(L"deep").c_str(), nullptr);
  WriteBytes(nested.File(L"deep\\1.png"), "x");
  pictures.clear();
  ASSERT_EQ(FolderPictures(nested.Path(), &pictures, &error, recursive), S_OK) << error;
  EXPECT_EQ(pictures, (std::vector<std::wstring>{nested.File(L"deep\\1.png")}));
}

using OwnOutputs = testing::ComTest;

// Frames and sheets an earlier run wrote into a picture folder are not its pictures.
TEST_F(OwnOutputs, AFolderLeavesOutThePngsTheToolWroteAndCountsThem) {
  TemporaryFolder folder;
  // All three files are PNGs of the same dimensions, so neither the extension nor the size can
  // tell the photo from the two that WritePng makes.
  ASSERT_EQ(testing::EncodePicture(folder.File(L"photo.png"), GUID_ContainerFormatPng, Bitmap(4, 4)), S_OK);
  ASSERT_EQ(WritePng(testing::Wic().Get(), folder.File(L"frame-0000.png"), Bitmap(4, 4)), S_OK);
  ASSERT_EQ(WritePng(testing::Wic().Get(), folder.File(L"sheet.png"), Bitmap(4, 4)), S_OK);
  std::vector<std::wstring> pictures;
  std::string error;
  FolderFindings findings;
  ASSERT_EQ(FolderPictures(folder.Path(), &pictures, &error, {}, &findings), S_OK) << error;
  EXPECT_EQ(pictures, (std::vector<std::wstring>{folder.File(L"photo.png")}));
  EXPECT_EQ(findings.ownOutputs, 2u);
}

TEST(PictureSources, AShuffleIsTheSameForASeedAndAPermutation) {
  std::vector<std::wstring> names;
  for (int index = 0; index < 20; ++index) names.push_back(std::to_wstring(index));
  std::vector<std::wstring> first = names, again = names, other = names;
  ShufflePictures(&first, 7);
  ShufflePictures(&again, 7);
  ShufflePictures(&other, 8);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_NE(first, names);
  // Sorting as text puts 10 before 2, so names, which is in numeric order, has to be sorted the
  // same way before the two can be compared. Equality then means that no name was lost or doubled.
  std::sort(other.begin(), other.end());
  std::vector<std::wstring> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(other, sorted) << "every picture once";
  // The order of a seed is fixed by the generator the language defines, on every build.
  std::vector<std::wstring> five = {L"a", L"b", L"c", L"d", L"e"};
  ShufflePictures(&five, 1);
  // A change to the generator or to how its numbers pick positions can break this line even where
  // the comparisons above still hold.
  EXPECT_EQ(five, (std::vector<std::wstring>{L"b", L"c", L"e", L"d", L"a"}));
}

TEST(PictureSources, WithinAFolderIsTheFolderOrBelowIt) {
  // Letter case, slash direction and a trailing separator make no difference. C:\photos2 begins
  // with the same characters as C:\photos but is a sibling, so a match has to end at a separator.
  // C:\photos\..\frames names C:\frames, so the dots must be resolved before comparing.
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    bool within;
  } cases[] = {
      {L"C:\\photos", L"C:\\photos", true},
      {L"C:\\Photos\\", L"c:\\photos", true},
      {L"C:\\photos\\frames", L"C:\\photos", true},
      {L"C:/photos/a/b", L"C:\\photos\\", true},
      {L"C:\\photos2", L"C:\\photos", false},
      {L"C:\\", L"C:\\photos", false},
      {L"C:\\photos\\..\\frames", L"C:\\photos", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(IsWithinFolder(entry.path, entry.folder), entry.within)
        << Utf8(entry.path) << " in " << Utf8(entry.folder);
  }
}

TEST(PictureSources, EmptyOrMissingSourcesAreRefusedNamingThem) {
  TemporaryFolder folder;
  CreateDirectoryW(folder.File(L"empty").c_str(), nullptr);
  WriteBytes(folder.File(L"empty\\readme.txt"), "x");
  WriteBytes(folder.File(L"blank.txt"), "\r\n\r\n");
  std::vector<std::wstring> pictures;
  std::string error;
  EXPECT_TRUE(FAILED(FolderPictures(folder.File(L"empty"), &pictures, &error)));
  EXPECT_NE(error.find("empty' holds no pictures"), std::string::npos) << error;
  EXPECT_TRUE(FAILED(ListedPictures(folder.File(L"blank.txt"), &pictures, &error)));
  EXPECT_NE(error.find("blank.txt' names no pictures"), std::string::npos) << error;
  EXPECT_TRUE(FAILED(ListedPictures(folder.File(L"missing.txt"), &pictures, &error)));
  EXPECT_NE(error.find("cannot read the list '" + Utf8(folder.File(L"missing.txt")) + "'"), std::string::npos)
      << error;
  // The vector is shared by the three calls and not cleared between them, so this shows that none
  // of the refusals left a path behind.
  EXPECT_TRUE(pictures.empty());
}

TEST(PictureSources, WhatMakesASlideshow) {
  TemporaryFolder folder;
  CreateDirectoryW(folder.File(L"two").c_str(), nullptr);
  WriteBytes(folder.File(L"two\\1.png"), "x");
  WriteBytes(folder.File(L"two\\2.png"), "x");
  WriteBytes(folder.File(L"list.txt"), "a.png\nb.png\n");
  const std::wstring list = folder.File(L"list.txt"), two = folder.File(L"two");
  // Hold, three pictures or a folder or list makes a slideshow, while two paths given one by one
  // stay a single transition. So the folder of two files yields true where a.png and b.png yield
  // false. The mixed case counts 1 + 2 + 2 = 5, and giving no sources leaves the selection empty
  // even though the built-in pair is meant.
  const struct {
    std::vector<PictureSource> sources;
    bool hold;
    std::size_t pictures;
    bool slideshow;
  } cases[] = {
      {{}, false, 0, false},                                   // the built-in pair
      {{{L"a.png"}, {L"b.png"}}, false, 2, false},             // one transition, as always
      {{{L"a.png"}, {L"b.png"}}, true, 2, true},               // --hold
      {{}, true, 0, true},                                     // the built-in pair held
      {{{L"a.png"}, {L"b.png"}, {L"c.png"}}, false, 3, true},  // three pictures
      {{{two}}, false, 2, true},                               // a folder
      {{{list, true}}, false, 2, true},                        // a list
      {{{L"a.png"}, {two}, {list, true}}, false, 5, true},     // in the order given
  };
  for (const auto& entry : cases) {
    PictureSelection selection;
    bool usage = true;
    std::string error;
    SCOPED_TRACE(entry.pictures);
    ASSERT_EQ(SelectPictures(entry.sources, entry.hold, &selection, &usage, &error), S_OK) << error;
    EXPECT_EQ(selection.pictures.size(), entry.pictures);
    EXPECT_EQ(selection.slideshow, entry.slideshow);
  }
  const std::vector<PictureSource> one = {{L"a.png"}};
  PictureSelection selection;
  // Starts false so that the check below can pass only if the call sets it.
  bool usage = false;
  std::string error;
  EXPECT_EQ(SelectPictures(one, false, &selection, &usage, &error), E_INVALIDARG);
  EXPECT_TRUE(usage);
  EXPECT_EQ(error.find("only one picture given"), 0u) << error;
}

}  // namespace
}  // namespace molvane::render
