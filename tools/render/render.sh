#!/usr/bin/env bash
# Runs molvane-render.exe from a Windows build tree under Wine, in that tree's prefix.
#   render.sh BUILD_DIR [FROM TO] [options]   see --help
#   render.sh BUILD_DIR --demo [options]      the built-in transition into out/ at the repository root
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: render.sh BUILD_DIR [--demo] [FROM TO] [options]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
tool=$build/tools/render/molvane-render.exe
module=$build/tools/render/Molvane.ax

if [ ! -f "$tool" ]; then
  echo "molvane-render is not built: $tool is missing (run ./molvane build)" >&2
  exit 1
fi

# Wine runs the tool in the Windows form of the current folder, on drive Z: (the Linux
# root), where a relative path and a rooted one (/home/...) already name the same file as
# on Linux; so paths pass through unchanged and every message names them as they were
# typed. Only a leading "//" is folded, which Windows would read as a network share.
demo=false
arguments=()
for argument in "$@"; do
  if [ "$argument" = --demo ]; then
    demo=true
    continue
  fi
  while [[ $argument == //* ]]; do argument=${argument#/}; done
  arguments+=("$argument")
done

# wine-run.sh also gives Wine a UTF-8 locale when the shell's is C or POSIX, so paths
# outside ASCII reach the tool intact.
run() { "$root/tools/wine-run.sh" "$build/wineprefix" "$tool" "$@"; }

if ! $demo; then
  run "${arguments[@]}"
  exit $?
fi

if [ ! -f "$module" ]; then
  echo "The Molvane filter is not built ($module is missing): run ./molvane build" >&2
  exit 1
fi
mkdir -p "$root/out"
run --out "$root/out/transition.avi" --sheet "$root/out/sheet.png" "${arguments[@]}"
