#!/usr/bin/env bash
# The README's slideshow command, read back by an independent reader: ffprobe must find
# the frame count and the duration the README's formula gives for docs/pictures.
# usage: slideshow_probe_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(realpath "$1") scratch=$(realpath -m "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$root"
pictures=(docs/pictures/*)
count=${#pictures[@]}
# --hold 2 and --duration 1 at 40 ms: 50 frames a hold, 25 a transition.
frames=$((count * 50 + (count - 1) * 25))
duration=$(printf '%d.%06d' $((frames * 40 / 1000)) $((frames * 40 % 1000 * 1000)))
"$root/tools/render/render.sh" "$build" docs/pictures/* --out "$scratch/show.avi" --sheet "$scratch/show.png"
probed=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,duration \
  -of default=noprint_wrappers=1 "$scratch/show.avi")
probed_frames=$(sed -n 's/^nb_read_frames=//p' <<<"$probed")
probed_duration=$(sed -n 's/^duration=//p' <<<"$probed")
if [ "$probed_frames" != "$frames" ] || [ "$probed_duration" != "$duration" ]; then
  echo "FAIL: ffprobe reads $probed_frames frames over $probed_duration s, not $frames over $duration s"
  exit 1
fi
[ -s "$scratch/show.png" ] || { echo "FAIL: no contact sheet"; exit 1; }
echo "ffprobe reads the show of $count pictures: $frames frames, $duration s"
