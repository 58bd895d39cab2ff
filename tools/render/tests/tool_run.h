// The renderer run as a user runs it, for the end-to-end tests: the tool started as a
// process with its output captured, its AVI read back, and fixture pictures in the
// filter's frame layout (the frames it must give for them: expected_frame.h).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "avi_reader.h"
#include "expected_frame.h"
#include "frame.h"
#include "test_files.h"

namespace molvane::testing {

constexpr DWORD kRunTimeoutMilliseconds = 120000;

struct RunResult {
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together
};

// Runs molvane-render with the arguments, its output captured in a file of the folder.
RunResult RunTool(const std::wstring& arguments, const TemporaryFolder& folder);

// A run of molvane-render started and not waited for (several may run at once), its
// output captured in the file log of the folder. Ended, if still running, when destroyed.
class StartedTool {
 public:
  StartedTool(const std::wstring& arguments, const TemporaryFolder& folder, const std::wstring& log);
  ~StartedTool();
  StartedTool(const StartedTool&) = delete;
  StartedTool& operator=(const StartedTool&) = delete;

  bool Running() const;
  // Waits for the end (failing the test after kRunTimeoutMilliseconds).
  RunResult Wait();
  // Ends the process at once, as kill -9 does: none of the tool's own clean-up runs.
  void Kill();

 private:
  std::wstring command_;
  std::wstring log_;
  HANDLE process_ = nullptr;
};

// The temporaries (names ending ".partial") in a folder.
std::vector<std::wstring> TemporariesIn(const std::wstring& folder);

::testing::AssertionResult ReadAvi(const std::wstring& path, AviFile* file);

std::wstring Quoted(const std::wstring& path);
// The path spelled with forward slashes, as a path typed on Linux reaches the tool under Wine.
std::wstring Slashed(std::wstring path);

// Small deterministic pictures at the frame size, so no scaling touches them; each seed differs.
render::Bitmap Picture(int seed, int width = kDefaultFrameWidth, int height = kDefaultFrameHeight);
// The frame the filter takes for a bitmap: bottom row first, rows padded to four bytes,
// at 24 or 32 bits (the fourth byte 0).
std::vector<std::uint8_t> BottomUp(const render::Bitmap& bitmap, int bitCount = 24);

}  // namespace molvane::testing
