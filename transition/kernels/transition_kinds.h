// The kinds of transition, from the one list the public header declares them from
// (include/kinds/molvane_kinds.h, which has no Windows header): their enumeration,
// their count and a table of their names, all at compile time. Values are sparse: a
// kind is found in the table, never used as an index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "molvane_kinds.h"

namespace molvane {

#define MOLVANE_KIND_ENUMERATOR(name, value, toolName, summary) name = value,
enum TransitionKind : std::int32_t { MOLVANE_TRANSITION_KINDS(MOLVANE_KIND_ENUMERATOR) };
#undef MOLVANE_KIND_ENUMERATOR

struct TransitionKindInfo {
  std::int32_t value;
  const char* name;      // the enumerator: "CrossDissolve"
  const char* toolName;  // the renderer's: "dissolve"
  const char* summary;   // one line of what the kind does
};

#define MOLVANE_KIND_INFO(name, value, toolName, summary) {value, #name, toolName, summary},
// Every kind, in the list's order.
constexpr TransitionKindInfo kTransitionKinds[] = {MOLVANE_TRANSITION_KINDS(MOLVANE_KIND_INFO)};
#undef MOLVANE_KIND_INFO

constexpr std::int32_t kTransitionKindCount = MOLVANE_TRANSITION_KIND_COUNT;
static_assert(sizeof kTransitionKinds / sizeof kTransitionKinds[0] == kTransitionKindCount,
              "MOLVANE_TRANSITION_KIND_COUNT counts the list");

// The row of a kind, or null for a value that is no kind (it composes nothing).
constexpr const TransitionKindInfo* FindTransitionKind(std::int32_t kind) {
  for (const TransitionKindInfo& info : kTransitionKinds) {
    if (info.value == kind) return &info;
  }
  return nullptr;
}

constexpr bool IsTransitionKind(std::int32_t kind) { return FindTransitionKind(kind) != nullptr; }

// The enumerator's name of a kind ("CrossDissolve"), or null for a value that is no kind.
constexpr const char* TransitionKindName(std::int32_t kind) {
  const TransitionKindInfo* info = FindTransitionKind(kind);
  return info ? info->name : nullptr;
}

// Two rows with one value would make the second unreachable.
constexpr bool KindValuesAreDistinct() {
  for (const TransitionKindInfo& info : kTransitionKinds) {
    if (FindTransitionKind(info.value) != &info) return false;
  }
  return true;
}
static_assert(KindValuesAreDistinct(), "two rows of MOLVANE_TRANSITION_KINDS share a value");

}  // namespace molvane
