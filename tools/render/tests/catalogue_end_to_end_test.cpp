// molvane-render's kinds as a user meets them, with the real Molvane filter: --kinds lists
// the header's every kind, and --catalogue's sheet, decoded back, holds at each step the
// very frame the tool renders of that kind, written whole or not at all.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue_sheet.h"
#include "com_test.h"
#include "kinds.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"

namespace molvane::testing {
namespace {

using render::Bitmap;
using render::CatalogueLayout;
using render::KindEntry;
using render::kKinds;
using render::Utf8;
using render::Wide;

constexpr int kCellWidth = 33, kCellHeight = 17;  // odd, so RGB24 rows are padded

class KindsTool : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    fromPath_ = folder_.File(L"from.png");
    toPath_ = folder_.File(L"to.png");
    ASSERT_EQ(EncodePicture(fromPath_, GUID_ContainerFormatPng, Picture(0, kCellWidth, kCellHeight)), S_OK);
    ASSERT_EQ(EncodePicture(toPath_, GUID_ContainerFormatPng, Picture(1, kCellWidth, kCellHeight)), S_OK);
  }
  std::wstring Pictures() const { return Quoted(fromPath_) + L" " + Quoted(toPath_); }

  // The frame the tool renders into --frames: index of a run with these arguments.
  Bitmap RenderedFrame(const std::wstring& arguments, int index) {
    const std::wstring frames = folder_.File(L"frames");
    const RunResult run =
        RunTool(Pictures() + L" " + arguments + L" --overwrite --frames " + Quoted(frames), folder_);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    wchar_t name[32];
    swprintf(name, 32, L"\\frame-%04d.png", index);
    Bitmap frame;
    EXPECT_EQ(DecodePicture(frames + name, &frame), S_OK) << Utf8(arguments);
    return frame;
  }

  TemporaryFolder folder_;
  std::wstring fromPath_, toPath_;
};

// The part of the sheet a cell covers.
Bitmap Cell(const Bitmap& sheet, const CatalogueLayout& layout, int row, int step) {
  Bitmap cell(layout.cellWidth, layout.cellHeight);
  for (int y = 0; y < cell.height; ++y) {
    const std::uint8_t* source = sheet.Row(layout.CellTop(row) + y) + layout.CellLeft(step) * 3;
    std::copy(source, source + cell.Stride(), cell.Row(y));
  }
  return cell;
}

TEST_F(KindsTool, KindsListsEveryKindOfTheListInItsOrder) {
  const RunResult run = RunTool(L"--kinds", folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  std::istringstream lines(run.output);
  for (const KindEntry& entry : kKinds) {
    std::string line, value, name, summary;
    ASSERT_TRUE(std::getline(lines, line)) << "no line for " << entry.name;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // standard output is in text mode
    std::istringstream words(line);
    words >> value >> name >> std::ws;
    std::getline(words, summary);
    EXPECT_EQ(value, std::to_string(entry.kind)) << line;
    EXPECT_EQ(name, entry.name) << line;
    EXPECT_EQ(summary, entry.summary) << line;
  }
  std::string rest;
  EXPECT_FALSE(std::getline(lines, rest)) << "a line too many: " << rest;
}

// A sheet of every kind by default, at the default cell size.
TEST_F(KindsTool, TheCatalogueHasARowForEveryKind) {
  const std::wstring sheetPath = folder_.File(L"catalogue.png");
  const RunResult run = RunTool(L"--catalogue " + Quoted(sheetPath), folder_);
  ASSERT_EQ(run.exitCode, 0u) << run.output;
  std::vector<std::string> names;
  for (const KindEntry& entry : kKinds) names.push_back(entry.name);
  const CatalogueLayout layout = render::LayOutCatalogue(160, 120, names);
  Bitmap sheet;
  ASSERT_EQ(DecodePicture(sheetPath, &sheet), S_OK);
  EXPECT_EQ(sheet.width, layout.Width());
  EXPECT_EQ(sheet.height, layout.Height());
  EXPECT_NE(run.output.find("catalogue of " + std::to_string(MOLVANE_TRANSITION_KIND_COUNT) + " kinds"),
            std::string::npos)
      << run.output;
}

// Each cell is the frame the tool renders of its kind at its step: 25 to 100 % are the
// frames of a transition of four intervals, 0 % the first of one of 4096 (below the
// finest step), in either format and precision.
TEST_F(KindsTool, EachCellIsTheFramesOfItsKindAtItsStep) {
  std::vector<LONG> kinds = {kKinds[0].kind, CrossDissolve, Cut, std::end(kKinds)[-1].kind};
  std::wstring kindList;
  std::vector<std::string> names;
  for (LONG kind : kinds) {
    kindList += (kindList.empty() ? L"" : L",") + std::to_wstring(kind);
    names.push_back(render::KindLabel(kind));
  }
  const std::wstring size = L"--size " + std::to_wstring(kCellWidth) + L"x" + std::to_wstring(kCellHeight);
  for (const wchar_t* format : {L"--format rgb32", L"--percent-steps"}) {
    SCOPED_TRACE(Utf8(format));
    const std::wstring settings = size + L" " + format;
    const std::wstring sheetPath = folder_.File(L"catalogue.png");
    const RunResult run =
        RunTool(Pictures() + L" " + settings + L" --kind " + kindList + L" --catalogue " + Quoted(sheetPath),
                folder_);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    Bitmap sheet;
    ASSERT_EQ(DecodePicture(sheetPath, &sheet), S_OK);
    const CatalogueLayout layout = render::LayOutCatalogue(kCellWidth, kCellHeight, names);
    ASSERT_EQ(sheet.width, layout.Width());
    ASSERT_EQ(sheet.height, layout.Height());
    for (int row = 0; row < static_cast<int>(kinds.size()); ++row) {
      SCOPED_TRACE(names[row]);
      const std::wstring kind = L" --kind " + std::to_wstring(kinds[row]);
      EXPECT_EQ(Cell(sheet, layout, row, 0).pixels,
                RenderedFrame(settings + kind + L" --duration 4096 --interval 1 --stop 0", 0).pixels)
          << "0 %";
      for (int step = 1; step < render::kCatalogueStepCount; ++step) {
        EXPECT_EQ(Cell(sheet, layout, row, step).pixels,
                  RenderedFrame(settings + kind + L" --duration 4 --interval 1", step - 1).pixels)
            << render::kCatalogueSteps[step] << " %";
      }
    }
  }
}

// --easing moves the progress before the kind reads it: halfway through a dissolve of eight
// intervals, ease-in (t^3) shows the linear frame at 1/8, ease-out the one at 7/8, and
// ease-in-out, like linear with no softness, the linear frame itself.
TEST_F(KindsTool, EasingMovesTheProgressTheFilterComposes) {
  const std::wstring settings = L"--size 33x17 --kind dissolve --duration 8 --interval 1";
  const struct {
    const wchar_t* style;
    int linearFrame;  // of frame 3, at t = 1/2
  } cases[] = {
      {L"--easing ease-in", 0},
      {L"--easing ease-out", 6},
      {L"--easing ease-in-out", 3},
      {L"--easing linear --softness 0", 3},
  };
  const Bitmap halfway = RenderedFrame(settings, 3);
  for (const auto& entry : cases) {
    SCOPED_TRACE(Utf8(entry.style));
    const Bitmap eased = RenderedFrame(settings + L" " + entry.style, 3);
    EXPECT_EQ(eased.pixels, RenderedFrame(settings, entry.linearFrame).pixels);
    EXPECT_EQ(eased.pixels == halfway.pixels, entry.linearFrame == 3);
  }
}

// A catalogue that cannot be written, or would replace a picture, is refused in one line
// and leaves no file.
TEST_F(KindsTool, ACatalogueThatCannotBeWrittenLeavesNothing) {
  const std::wstring folder = folder_.File(L"sub.png");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const struct {
    std::wstring arguments;
    std::string message;
  } cases[] = {
      {Pictures() + L" --catalogue " + Quoted(fromPath_), "is the picture"},
      {Pictures() + L" --catalogue " + Quoted(folder), "it is a folder"},
      {Pictures() + L" --catalogue " + Quoted(folder_.File(L"no-folder\\c.png")), "cannot write"},
      {Pictures() + L" --catalogue " + Quoted(folder_.File(L"c.png")) + L" --size 4096x4096",
       "more than the 256 MiB a sheet may take"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.message);
    const std::vector<std::wstring> before = folder_.List();
    const RunResult run = RunTool(entry.arguments, folder_);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output.find("molvane-render: "), 0u) << run.output;
    EXPECT_NE(run.output.find(entry.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_EQ(folder_.List(), before);
    EXPECT_TRUE(TemporariesIn(folder_.Path()).empty());
  }
  Bitmap from;
  ASSERT_EQ(DecodePicture(fromPath_, &from), S_OK) << "the input is left as it was";
  EXPECT_EQ(from.pixels, Picture(0, kCellWidth, kCellHeight).pixels);
}

}  // namespace
}  // namespace molvane::testing
