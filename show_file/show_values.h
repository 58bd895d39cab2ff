// The values a show file's lines take, each read whole from its text: a value with
// anything after it is no value. Plain text in, numbers out; no locale.
#pragma once

#include <string_view>

namespace molvane::show {

// The limits the filter's setters hold to; a value outside them is refused in the file.
constexpr long kSmallestSide = 1;
constexpr long kLargestSide = 8192;
constexpr long long kSmallestIntervalUnits = 10000;     // 1 ms
constexpr long long kLargestIntervalUnits = 100000000;  // 10 s
constexpr long long kUnitsPerSecond = 10000000;
constexpr double kLargestDurationSeconds = 9.2e11;  // still a 64-bit count of 100 ns units
constexpr long kLargestSoftnessThousandths = 1000;
// The easing curves by their values: linear, ease-in, ease-out, ease-in-out.
constexpr long kEasingLinear = 0;
constexpr long kEasingIn = 1;
constexpr long kEasingOut = 2;
constexpr long kEasingInOut = 3;

// A finite decimal number, as "2", "0.04", "-1.5e3".
bool ReadNumber(std::string_view text, double* number);
// A decimal integer, "-" allowed.
bool ReadInteger(std::string_view text, long* number);
// "WIDTHxHEIGHT", each 1 to 8192.
bool ReadSize(std::string_view text, long* width, long* height);
// yes/no, true/false, on/off, 1/0, in any case.
bool ReadSwitch(std::string_view text, bool* value);
// text equals name, ignoring the case of ASCII letters.
bool SameName(std::string_view text, std::string_view name);

}  // namespace molvane::show
