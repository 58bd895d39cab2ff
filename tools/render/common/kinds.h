// The tool's names for the filter's transition kinds, as the public header lists them.
// --kind, the usage text, the messages and the summaries all read this table.
#pragma once

#include <windows.h>

#include <iterator>
#include <string>

#include "molvane.h"

namespace molvane::render {

struct KindEntry {
  LONG kind;         // the TransitionKind value
  const char* name;  // as --kind takes it and the summaries print it
};

// One row a kind, from the public header's kind list.
#define MOLVANE_RENDER_KIND_ROW(name, value, toolName, summary) {value, toolName},
constexpr KindEntry kKinds[] = {MOLVANE_TRANSITION_KINDS(MOLVANE_RENDER_KIND_ROW)};
#undef MOLVANE_RENDER_KIND_ROW
static_assert(std::size(kKinds) == MOLVANE_TRANSITION_KIND_COUNT, "a name for every kind");

// The kind's name, or null for a value that is not a kind.
const char* KindName(LONG kind);
// The name, or "kind N" for a value that is not a kind.
std::string KindLabel(LONG kind);
// A kind by its name or its number; false for anything else.
bool KindFromText(const std::wstring& text, LONG* kind);

}  // namespace molvane::render
