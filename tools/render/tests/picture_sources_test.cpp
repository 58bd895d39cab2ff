// Pictures from folders and lists, and when a command line makes a slideshow.
#include "picture_sources.h"

#include <gtest/gtest.h>

#include "test_files.h"
#include "text.h"

namespace molvane::render {
namespace {

using testing::TemporaryFolder;

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST(PictureSources, AFolderGivesItsPicturesInNameOrder) {
  TemporaryFolder folder;
  for (const wchar_t* name : {L"b.JPG", L"A.png", L"c.tiff", L"notes.txt", L".hidden.png", L"a2.gif"}) {
    WriteBytes(folder.File(name), "x");
  }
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
  const std::wstring elsewhere = folder.File(L"elsewhere.png");
  // A byte-order mark, CRLF endings, blank lines, a rooted path, a folder, a name outside ASCII.
  WriteBytes(folder.File(L"list.txt"),
             "\xEF\xBB\xBF"
             "first.png\r\n\r\n  \r\n" +
                 Utf8(elsewhere) + "\r\ntrip\r\nK\xC3\xB6ln.jpg");
  std::vector<std::wstring> pictures;
  std::string error;
  ASSERT_EQ(ListedPictures(folder.File(L"list.txt"), &pictures, &error), S_OK) << error;
  EXPECT_EQ(pictures,
            (std::vector<std::wstring>{folder.File(L"first.png"), elsewhere, folder.File(L"trip\\1.png"),
                                       folder.File(L"trip\\2.png"), folder.File(L"K\u00f6ln.jpg")}));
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
  EXPECT_TRUE(pictures.empty());
}

TEST(PictureSources, WhatMakesASlideshow) {
  TemporaryFolder folder;
  CreateDirectoryW(folder.File(L"two").c_str(), nullptr);
  WriteBytes(folder.File(L"two\\1.png"), "x");
  WriteBytes(folder.File(L"two\\2.png"), "x");
  WriteBytes(folder.File(L"list.txt"), "a.png\nb.png\n");
  const std::wstring list = folder.File(L"list.txt"), two = folder.File(L"two");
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
  bool usage = false;
  std::string error;
  EXPECT_EQ(SelectPictures(one, false, &selection, &usage, &error), E_INVALIDARG);
  EXPECT_TRUE(usage);
  EXPECT_EQ(error.find("only one picture given"), 0u) << error;
}

}  // namespace
}  // namespace molvane::render
