// The tool's names for the filter's easing curves (ITransitionStyle::SetEasing), and the
// style a render asks for: --easing and --softness.
#pragma once

#include <windows.h>

#include <string>

namespace molvane::render {

struct EasingEntry {
  LONG curve;        // as SetEasing takes it
  const char* name;  // as --easing takes it
};

constexpr EasingEntry kEasings[] = {
    {0, "linear"},
    {1, "ease-in"},
    {2, "ease-out"},
    {3, "ease-in-out"},
};

constexpr LONG kLinearEasing = 0;
// The edge softness SetEdgeSoftness takes, in thousandths of the frame's larger side.
constexpr LONG kLargestEdgeSoftness = 1000;

// The style of every frame. A render that gives neither option never asks the filter
// for ITransitionStyle, whose defaults are these.
struct StyleRequest {
  bool given = false;  // --easing or --softness
  LONG easing = kLinearEasing;
  LONG softness = 0;  // thousandths
};

// The curve by its name; false for anything else.
bool EasingFromText(const std::wstring& text, LONG* curve);
// The curve's name, or "curve N".
std::string EasingLabel(LONG curve);

}  // namespace molvane::render
