// The tool's names for the filter's transition kinds, as the public header lists them.
// --kind, --kinds, the messages, the summaries and the catalogue all read this table.
#pragma once

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "molvane.h"

namespace molvane::render {

struct KindEntry {
  LONG kind;            // the TransitionKind value
  const char* name;     // as --kind takes it and the summaries print it
  const char* summary;  // one line of what it does, for --kinds
};

// One row a kind, from the public header's kind list.
#define MOLVANE_RENDER_KIND_ROW(name, value, toolName, summary) {value, toolName, summary},
constexpr KindEntry kKinds[] = {MOLVANE_TRANSITION_KINDS(MOLVANE_RENDER_KIND_ROW)};
#undef MOLVANE_RENDER_KIND_ROW
static_assert(std::size(kKinds) == MOLVANE_TRANSITION_KIND_COUNT, "a name for every kind");

// What --kind takes for every kind of the list in turn.
constexpr const char* kEveryKindName = "all";

// The kind's name, or null for a value that is not a kind.
const char* KindName(LONG kind);
// The name, or "kind N" for a value that is not a kind.
std::string KindLabel(LONG kind);
// A kind by its name or its number; false for anything else.
bool KindFromText(const std::wstring& text, LONG* kind);
// Every kind's value, in the list's order.
std::vector<LONG> EveryKind();
// The values the kinds take, runs of consecutive ones joined: "0 to 3, 256 to 286".
std::string KindValueRanges();
// What --kinds prints: a line a kind, its value, its name and its summary in columns.
std::string KindCatalogue();

}  // namespace molvane::render
