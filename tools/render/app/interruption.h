// Ctrl+C (or Ctrl+Break, or the console closing) during a render: the run stops at the
// next frame and leaves nothing behind, instead of the process dying with half-written
// files beside the outputs.
#pragma once

namespace molvane::render {

// The conventional exit status of a program stopped by Ctrl+C.
constexpr int kExitInterrupted = 130;

void CatchInterruption();
bool Interrupted();

}  // namespace molvane::render
