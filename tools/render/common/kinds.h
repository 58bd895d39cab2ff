// The tool's names for the filter's transition kinds: one row a kind, keyed by its value.
// --kind, the usage text, the messages and the summaries all read this table.
#pragma once

#include <windows.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "molvane.h"

namespace molvane::render {

struct KindEntry {
  LONG kind;         // the TransitionKind value
  const char* name;  // as --kind takes it and the summaries print it
};

constexpr KindEntry kKinds[] = {
    {FadeThroughBlack, "fade-through-black"},
    {CrossDissolve, "dissolve"},
    {Cut, "cut"},
    {Black, "black"},
};

// Row k names kind k, and every kind the filter composes has its row.
constexpr bool KindsInValueOrder() {
  for (std::size_t row = 0; row < std::size(kKinds); ++row) {
    if (kKinds[row].kind != static_cast<LONG>(row)) return false;
  }
  return true;
}
static_assert(std::size(kKinds) == MOLVANE_TRANSITION_KIND_COUNT, "a name for every kind");
static_assert(KindsInValueOrder(), "the kinds' rows in the order of their values");

// The kind's name, or null for a value that is not a kind.
const char* KindName(LONG kind);
// The name, or "kind N" for a value that is not a kind.
std::string KindLabel(LONG kind);
// A kind by its name or its number; false for anything else.
bool KindFromText(const std::wstring& text, LONG* kind);

}  // namespace molvane::render
