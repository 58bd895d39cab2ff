#!/usr/bin/env bash
# Runs the benchmarks in each built tree and prints their figures: natively, and
# the Windows builds under Wine in their own prefixes.
# usage: bench/run.sh BUILD_ROOT [KERNEL_BENCH ARGUMENTS...]   (e.g. bench/run.sh build/ --filter=1920x1080)
# The arguments go to kernel_bench only; graph_throughput takes none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_ROOT [kernel_bench arguments...]}" && pwd)  # Wine wants absolute paths
shift

# run_bench PROGRAM TREE... -- runs build/TREE/bench/PROGRAM with ${arguments[@]} in each
# tree that has it.
run_bench() {
  local program=$1 tree
  shift
  for tree in "$@"; do
    local path="$build/$tree/bench/$program"
    echo "== $program: $tree"
    if [ "$tree" = native ] || [ "$tree" = native-sanitize ]; then
      if [ -x "$path" ]; then "$path" "${arguments[@]}"; else echo "not built: $path"; fi
    elif [ -f "$path.exe" ]; then
      "$root/tools/wine-run.sh" "$build/$tree/wineprefix" "$path.exe" "${arguments[@]}"
    else
      echo "not built: $path.exe"
    fi
    echo
  done
}

arguments=("$@")
run_bench kernel_bench native i686 x86_64
arguments=()
run_bench yuv_bench native i686 x86_64
run_bench graph_throughput i686 x86_64
