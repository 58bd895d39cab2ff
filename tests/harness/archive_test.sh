#!/usr/bin/env bash
# The release archive as a Windows user meets it: unpacked into a fresh Wine prefix,
# the renderer run from the unpacked folder (the module beside it), the module
# registered with regsvr32, the renderer run again and the README's client example
# run against the registration, the module unregistered, and the class gone again.
# usage: archive_test.sh ARCHIVE PREFIX CLIENT_TEST SCRATCH_DIR
set -euo pipefail
archive=$(realpath "$1") prefix=$(realpath "$2") client=$(realpath "$3") scratch=$(realpath -m "$4")
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)
name=$(basename "$archive" .zip)
folder=$prefix/drive_c/$name  # C:\NAME in the prefix
windows_folder="C:\\$name"
fail() {
  echo "FAIL: $*"
  exit 1
}
step() { echo "== $*"; }

step "the archive holds one folder, $name, with exactly the release's files"
expected=$(printf '%s\n' "$name/" "$name/Molvane.ax" "$name/molvane-render.exe" "$name/include/" \
  "$name/include/molvane.h" "$name/include/kinds/" "$name/include/kinds/molvane_kinds.h" "$name/docs/" \
  "$name/docs/client_example.cpp" "$name/README.md" "$name/LICENSE" | sort)
listed=$(unzip -Z1 "$archive" | sort)
[ "$listed" = "$expected" ] || fail "the archive lists:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"

rm -rf "$folder" "$scratch"
mkdir -p "$scratch"
unzip -q "$archive" -d "$prefix/drive_c"
cd "$folder"  # Wine starts its programs in C:\NAME

# Renders the built-in pictures from the unpacked folder; the AVI must read back whole.
render() {
  local video=$scratch/$1.avi
  "$tools/wine-run.sh" "$prefix" "$windows_folder\\molvane-render.exe" --duration 1 --interval 0.04 \
    --out "Z:${video//\//\\}" || fail "molvane-render exits $?"
  [ -s "$video" ] || fail "molvane-render wrote no $video"
  local frames
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=noprint_wrappers=1:nokey=1 "$video")
  [ "$frames" = 26 ] || fail "ffprobe reads $frames frames from $video, not 26"
}
# One registry for the whole run, reset to the prefix's pristine copy here.
step "a fresh registry; the renderer with the module beside it, unregistered"
"$tools/wine-run-pristine.sh" "$prefix" cmd /c exit 0
render beside

step "regsvr32 $windows_folder\\Molvane.ax"
"$tools/wine-run.sh" "$prefix" regsvr32 /s "$windows_folder\\Molvane.ax" || fail "regsvr32 exits $?"
step "the renderer through the registration"
render registered
step "the client example through the registration"
"$tools/wine-run.sh" "$prefix" "$client" --gtest_brief=1 --gtest_filter=RegisteredClient.PlaysTheTransition ||
  fail "the client example fails against the registration"

step "regsvr32 /u $windows_folder\\Molvane.ax"
"$tools/wine-run.sh" "$prefix" regsvr32 /s /u "$windows_folder\\Molvane.ax" || fail "regsvr32 /u exits $?"
"$tools/wine-run.sh" "$prefix" "$client" --gtest_brief=1 --gtest_filter=RegisteredClient.FindsNoFilter ||
  fail "the filter is still found after unregistering"
echo "the archive installs, runs and uninstalls"
