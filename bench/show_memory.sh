#!/usr/bin/env bash
# The memory of a long slideshow: molvane-render of one tree renders a show of COUNT
# pictures at SIZE (a frame a hold and a frame a transition, into Motion-JPEG), its pictures
# the frames of the built-in transition at that size named over and over in a list, while
# its peak resident memory (VmHWM of its Wine process) is read every half second.
# usage: bench/show_memory.sh BUILD_TREE [COUNT [SIZE]]   (e.g. bench/show_memory.sh build/i686 2000 1920x1080)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=$(cd "${1:?usage: bench/show_memory.sh BUILD_TREE [COUNT [SIZE]]}" && pwd)
count=${2:-2000}
size=${3:-1920x1080}
tool="$tree/tools/render/molvane-render.exe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { "$root/tools/wine-run.sh" "$tree/wineprefix" "$tool" "$@"; }

run --size "$size" --duration 0.4 --frames "$work/pictures" >/dev/null
pictures=("$work"/pictures/*.png)
for ((index = 0; index < count; ++index)); do
  printf 'pictures/%s\r\n' "$(basename "${pictures[index % ${#pictures[@]}]}")"
done >"$work/list.txt"

start=$(date +%s)
run --list "$work/list.txt" --size "$size" --hold 0.04 --duration 0.04 --out "$work/show.avi" >"$work/log" 2>&1 &
launcher=$!
peak=0
while kill -0 "$launcher" 2>/dev/null; do
  for status in /proc/[0-9]*/status; do
    pid=${status#/proc/}
    pid=${pid%/status}
    grep -qs "$work/list.txt" "/proc/$pid/cmdline" || continue
    resident=$(awk '/^VmHWM/ {print $2}' "$status" 2>/dev/null || true)
    [ -n "$resident" ] && [ "$resident" -gt "$peak" ] && peak=$resident
  done
  sleep 0.5
done
set +e
wait "$launcher"
status=$?
set -e
tail -n 2 "$work/log"
echo "$count pictures at $size: exit status $status, $(($(date +%s) - start)) s, peak resident $((peak / 1024)) MB"
