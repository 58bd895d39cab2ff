#!/usr/bin/env bash
# Runs molvane-render.exe from a Windows build tree under Wine, in that tree's prefix,
# with Linux paths of pictures and outputs turned into the Z: paths Wine maps them to.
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

# A Linux path as Wine sees it; a path that already names a drive stays as it is.
windows_path() {
  local path=$1
  case $path in
    [A-Za-z]:*) printf '%s' "$path"; return ;;
    /*) ;;
    *) path=$PWD/$path ;;
  esac
  printf 'Z:%s' "${path//\//\\}"
}

demo=false
arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --demo) demo=true ;;
    --out | --frames | --sheet)
      [ $# -ge 2 ] || { arguments+=("$1"); break; }
      arguments+=("$1" "$(windows_path "$2")")
      shift ;;
    --kind | --duration | --interval | --fit)
      arguments+=("$1")
      [ $# -ge 2 ] && { arguments+=("$2"); shift; } ;;
    -*) arguments+=("$1") ;;
    *) arguments+=("$(windows_path "$1")") ;;
  esac
  shift
done

run() { "$root/tools/wine-run.sh" "$build/wineprefix" "$tool" "$@"; }

if ! $demo; then
  run "${arguments[@]}"
  exit $?
fi

if [ ! -f "$module" ]; then
  echo "The Molvane filter is not built yet ($module is missing), so there is nothing to render." >&2
  echo "Once the module is part of the build, ./molvane demo renders the built-in transition." >&2
  exit 1
fi
mkdir -p "$root/out"
run --out "$(windows_path "$root/out/transition.avi")" --sheet "$(windows_path "$root/out/sheet.png")" \
  "${arguments[@]}"
echo
echo "The transition is in $root/out/transition.avi (320 x 240, uncompressed RGB24),"
echo "its contact sheet in $root/out/sheet.png."
