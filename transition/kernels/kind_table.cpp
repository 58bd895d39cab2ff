// The kind table: a line for each kind of MOLVANE_TRANSITION_KINDS with the
// routines its file defines, and the lookups of the stream and the tests. A kind of
// the list with no line here, or a second line, fails to compile. A new kind is a
// row of the list, a file of its own and a line here.
#include "kind_routines.h"

namespace molvane {
namespace {

struct KindEntry {
  std::int32_t kind;
  const KindRoutines* routines;
};

constexpr KindEntry kKindTable[] = {
    {FadeThroughBlack, &kFadeThroughBlackRoutines},
    {CrossDissolve, &kCrossDissolveRoutines},
    {Cut, &kCutRoutines},
    {Black, &kBlackRoutines},
    {FadeThroughWhite, &kFadeThroughWhiteRoutines},
    {RandomDissolve, &kRandomDissolveRoutines},
};

constexpr int LinesOfKind(std::int32_t kind) {
  int lines = 0;
  for (const KindEntry& entry : kKindTable) lines += entry.kind == kind ? 1 : 0;
  return lines;
}

#define MOLVANE_KIND_HAS_ONE_LINE(name, value, toolName, summary) \
  static_assert(LinesOfKind(name) == 1, "the kind " #name " needs exactly one line in kKindTable");
MOLVANE_TRANSITION_KINDS(MOLVANE_KIND_HAS_ONE_LINE)
#undef MOLVANE_KIND_HAS_ONE_LINE
// With every kind on one line, a longer table has a line for no kind.
static_assert(sizeof kKindTable / sizeof kKindTable[0] == kTransitionKindCount,
              "kKindTable has as many lines as MOLVANE_TRANSITION_KINDS has kinds");

// A search, not an index: kind values are sparse.
const KindRoutines* RoutinesOf(std::int32_t kind) {
  for (const KindEntry& entry : kKindTable) {
    if (entry.kind == kind) return entry.routines;
  }
  return nullptr;
}

}  // namespace

ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision) {
  const KindRoutines* routines = RoutinesOf(kind);
  if (!routines) return nullptr;
  return precision == BlendPrecision::Smooth ? routines->smooth : routines->wholePercent;
}

void ComposeFrame(std::int32_t kind, const BlendTable& table, const FrameImages& images,
                  const ComposeStep& step, const FrameFormat& format, std::uint8_t* out,
                  std::int32_t firstRow, std::int32_t endRow, BlendPrecision precision) {
  if (ComposeRoutine routine = ComposeRoutineFor(kind, precision))
    routine(table, images, step, format, out, firstRow, endRow);
}

namespace reference {

ComposeRoutine ComposeRoutineFor(std::int32_t kind, BlendPrecision precision) {
  const KindRoutines* routines = RoutinesOf(kind);
  if (!routines) return nullptr;
  return precision == BlendPrecision::Smooth ? routines->referenceSmooth : routines->referenceWholePercent;
}

}  // namespace reference

}  // namespace molvane
