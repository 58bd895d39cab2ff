#include "kinds.h"

#include "text.h"

namespace molvane::render {

const char* KindName(LONG kind) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return entry.name;
  }
  return nullptr;
}

std::string KindLabel(LONG kind) {
  const char* name = KindName(kind);
  return name != nullptr ? name : "kind " + std::to_string(kind);
}

bool KindFromText(const std::wstring& text, LONG* kind) {
  for (const KindEntry& entry : kKinds) {
    if (text == Wide(entry.name)) {
      *kind = entry.kind;
      return true;
    }
  }
  // A number only for a kind the filter composes: any other renders nothing.
  for (const KindEntry& entry : kKinds) {
    if (text == std::to_wstring(entry.kind)) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

}  // namespace molvane::render
