// Text helpers shared by the renderer: wide/UTF-8 conversion, readable HRESULTs, numbers.
#pragma once

#include <windows.h>

#include <string>

namespace molvane::render {

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

// A path of the tool's own (not one the user typed) as the user knows it: under Wine,
// the Linux path it maps to; on Windows, the path itself.
std::string DisplayPath(const std::wstring& path);

// "The system cannot find the file specified. (0x80070002)", or the bare code.
std::string DescribeResult(HRESULT result);

// "%g" of a value, as the user typed it (never "-0").
std::string Number(double value);

}  // namespace molvane::render
