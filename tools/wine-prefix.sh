#!/usr/bin/env bash
# Creates a Wine prefix for one build tree: win32 for the 32-bit build, win64 for the 64-bit.
# Mono and Gecko are suppressed, so creation needs no network and no prompt.
# usage: wine-prefix.sh PREFIX win32|win64 STAMP
set -euo pipefail
prefix=$1 arch=$2 stamp=$3
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
fi
touch "$stamp"
