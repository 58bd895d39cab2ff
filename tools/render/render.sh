#!/usr/bin/env bash
# Runs molvane-render.exe from a Windows build tree under Wine, in that tree's prefix.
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

# Wine runs the tool in the Windows form of the current folder, on drive Z: (the Linux
# root), where a relative path and a rooted one (/home/...) already name the same file as
# on Linux; so paths pass through unchanged and every message names them as they were
# typed. Only a leading "//" is folded, which Windows would read as a network share.
demo=false
arguments=()
for argument in "$@"; do
  if [ "$argument" = --demo ]; then
    demo=true
    continue
  fi
  while [[ $argument == //* ]]; do argument=${argument#/}; done
  arguments+=("$argument")
done

# wine-run.sh also gives Wine a UTF-8 locale when the shell's is C or POSIX, so paths
# outside ASCII reach the tool intact.
# SIGTERM or SIGHUP reaches the tool as a Ctrl+C, so it stops and cleans up as for one:
# Wine itself would end the process with its files half-written. The tool runs in a
# process group of its own (set -m), so that a signal sent to ours (timeout sends to its
# whole group, a terminal's Ctrl+C goes to the foreground one) comes through here. The
# Ctrl+C goes to the tool's processes in that group (a 64-bit tool runs as a child of
# Wine's start.exe; Wine's desktop process may join the group and must be left alone) and
# is repeated until they end: one that comes while Wine starts is lost.
tool_processes() {
  local group=$1 stat
  for stat in /proc/[0-9]*/stat; do
    # A process may end between the listing and the read: the braces silence the
    # redirection's own error, which a 2>/dev/null after it would not.
    { read -r -a fields <"$stat"; } 2>/dev/null || continue
    # Fields: pid (name) state ppid pgrp; names here hold no spaces.
    [ "${fields[4]}" = "$group" ] || continue
    [ "${fields[0]}" = "$group" ] || [[ ${fields[1]} == *molvane-render* ]] && echo "${fields[0]}"
  done
}
run() {
  set -m
  "$root/tools/wine-run.sh" "$build/wineprefix" "$tool" "$@" &
  set +m
  local tool_pid=$! status=0 stopping=false
  trap 'stopping=true' INT TERM HUP
  while kill -0 $tool_pid 2>/dev/null; do
    if $stopping; then
      # shellcheck disable=SC2046
      kill -INT $(tool_processes $tool_pid) 2>/dev/null || true
    fi
    sleep 0.2
  done
  wait $tool_pid 2>/dev/null || status=$?
  trap - INT TERM HUP
  return $status
}

if ! $demo; then
  status=0
  run "${arguments[@]}" || status=$?
  exit $status
fi

if [ ! -f "$module" ]; then
  echo "The Molvane filter is not built ($module is missing): run ./molvane build" >&2
  exit 1
fi
mkdir -p "$root/out"
run --out "$root/out/transition.avi" --sheet "$root/out/sheet.png" "${arguments[@]}"
