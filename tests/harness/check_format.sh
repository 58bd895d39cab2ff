#!/usr/bin/env bash
# Fails when a C, C++ or header source of the tree (tracked by git, or new and not
# ignored) differs from what the repository's .clang-format makes of it, naming each one.
# usage: check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
root=$1 clang_format=${2:-clang-format}
cd "$root"
files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")  # a file deleted but not yet committed is skipped
done < <(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: git lists no C or C++ sources under $root" >&2
  exit 1
fi
unformatted=()
for file in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$file" 2>/dev/null || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "${#unformatted[@]} of ${#files[@]} sources differ from .clang-format (clang-format -i FILE mends one):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "all ${#files[@]} sources follow .clang-format"
