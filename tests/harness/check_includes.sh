#!/usr/bin/env bash
# Fails when a C, C++, header or resource source of the tree (tracked by git, or new
# and not ignored) includes a file by a path through a parent folder, such as
# #include "../pin/video_format.h", naming each file and line. Each layer sees only the
# include directories its target is given, so an include that points upwards fails to
# compile; a path through ".." would reach past them. The tests are held to it too:
# they reach what they test through the include directories of its target.
# usage: check_includes.sh SOURCE_DIR
set -euo pipefail
root=$1
cd "$root"
files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")  # a file deleted but not yet committed is skipped
done < <(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.rc' '*.in')
if [ ${#files[@]} -eq 0 ]; then
  echo "check_includes: git lists no C or C++ sources under $root" >&2
  exit 1
fi
# An #include (or #import) whose quoted or bracketed path has a ".." component.
pattern='^[[:space:]]*#[[:space:]]*(include|import)[[:space:]]*["<]([^">]*/)?\.\.[/\\]'
if found=$(grep -n -H -E "$pattern" -- "${files[@]}"); then
  echo "$(wc -l <<<"$found") includes reach a file through a parent folder; include it by name through" \
    "its layer's include directory instead:"
  sed 's/^/  /' <<<"$found"
  exit 1
fi
echo "no include of the ${#files[@]} sources goes through a parent folder"
