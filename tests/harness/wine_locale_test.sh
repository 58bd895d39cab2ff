#!/usr/bin/env bash
# A file name outside ASCII reaches the Windows side intact through the Wine runner
# even when the caller's locale is C: Wine would otherwise mangle it byte by byte.
# usage: wine_locale_test.sh WINE_RUN PREFIX SCRATCH_DIR
set -euo pipefail
wine_run=$1 prefix=$2 scratch=$3
name="Köln-Ελλάδα-東京.txt"
rm -rf "$scratch"
mkdir -p "$scratch"
for locale in C POSIX ""; do
  rm -f "$scratch"/*
  env -u LANG -u LC_CTYPE LC_ALL="$locale" "$wine_run" "$prefix" cmd /c "echo made> Z:${scratch//\//\\}\\$name"
  if [ ! -f "$scratch/$name" ]; then
    echo "FAIL: under LC_ALL='$locale' the file came out as: $(ls "$scratch")"
    exit 1
  fi
done
echo "the name reached Wine intact under C, POSIX and no locale"
