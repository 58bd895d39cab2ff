// The renderer run as a user runs it, for the end-to-end tests: the tool started as a
// process with its output captured, its AVI read back, and fixture pictures with the
// compositions the filter must give for them, computed here from the kinds' definitions.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "avi_reader.h"
#include "frame.h"
#include "test_files.h"

namespace molvane::testing {

constexpr int kWidth = 320, kHeight = 240, kStride = kWidth * 3;
constexpr std::size_t kFrameBytes = 230400;
constexpr DWORD kRunTimeoutMilliseconds = 120000;

struct RunResult {
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together
};

// Runs molvane-render with the arguments, its output captured in a file of the folder.
RunResult RunTool(const std::wstring& arguments, const TemporaryFolder& folder);

::testing::AssertionResult ReadAvi(const std::wstring& path, AviFile* file);

std::wstring Quoted(const std::wstring& path);
// The path spelled with forward slashes, as a path typed on Linux reaches the tool under Wine.
std::wstring Slashed(std::wstring path);

// Small deterministic pictures at the frame size, so no scaling touches them; each seed differs.
render::Bitmap Picture(int seed, int width = kWidth, int height = kHeight);
// The frame the filter takes for a bitmap: bottom row first, rows padded to four bytes,
// at 24 or 32 bits (the fourth byte 0).
std::vector<std::uint8_t> BottomUp(const render::Bitmap& bitmap, int bitCount = 24);

// The four kinds, computed here from their definitions, for the frame whose media end is
// mediaEnd: in whole percents, or with the smooth blend (steps of 1/1024, rounded to nearest).
std::vector<std::uint8_t> Expected(int kind, const std::vector<std::uint8_t>& from,
                                   const std::vector<std::uint8_t>& to, long long mediaEnd,
                                   long long duration, bool smooth = false);

}  // namespace molvane::testing
