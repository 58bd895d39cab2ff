#!/usr/bin/env bash
# Runs a Windows program in a prefix made by wine-registry-prefix.sh, with the
# registry first reset to its pristine copy, so that what one test registers
# never reaches the next. Runs in one such prefix must not overlap (CTest
# RESOURCE_LOCK): resetting stops the prefix's wineserver and its processes.
# usage: wine-run-pristine.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
prefix=$1
# A running wineserver holds the registry in memory and writes it back on exit.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w
for file in system.reg user.reg userdef.reg; do
  cp "$prefix/pristine/$file" "$prefix/$file"
done
exec "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" "$@"
