#!/usr/bin/env bash
# Makes the second Wine prefix of a build tree, for the tests that write the
# registry (COM server registration): a clone of the tree's prefix plus a pristine
# copy of its registry that wine-run-pristine.sh restores before every run.
# The fake DLLs and programs, which Wine never rewrites, are shared by hard link;
# every other file is a copy of the clone's own.
# usage: wine-registry-prefix.sh PREFIX CLONE STAMP
set -euo pipefail
prefix=$1 clone=$2 stamp=$3
registry_files=(system.reg user.reg userdef.reg)
# A clone made before the prefix's registry last changed (its crash debugger setting,
# see wine-prefix.sh) is made again.
if [ ! -f "$clone/pristine/system.reg" ] || ! grep -q -F 'no-crash-debugger.exe' "$clone/pristine/system.reg"; then
  WINEPREFIX=$prefix wineserver -w  # the prefix's registry files are complete on disk
  rm -rf "$clone"
  cp -al "$prefix" "$clone" 2>/dev/null || { rm -rf "$clone" && cp -a "$prefix" "$clone"; }
  (cd "$prefix" && find . -type f ! -iname '*.dll' ! -iname '*.exe' ! -iname '*.drv' ! -iname '*.sys' \
    ! -iname '*.ocx' ! -iname '*.cpl' ! -iname '*.acm' ! -iname '*.tlb' ! -iname '*.nls' -print0) |
    while IFS= read -r -d '' file; do cp --remove-destination -p "$prefix/$file" "$clone/$file"; done
  mkdir -p "$clone/pristine"
  for file in "${registry_files[@]}"; do cp -p "$clone/$file" "$clone/pristine/$file"; done
fi
touch "$stamp"
