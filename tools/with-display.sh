#!/usr/bin/env bash
# Runs a command with an X display, for the tests of video renderers: the caller's
# DISPLAY when there is one, otherwise a private Xvfb that lives as long as the
# command. Without either the command runs with no DISPLAY, and such tests skip.
# usage: with-display.sh COMMAND [ARGUMENTS...]
set -uo pipefail
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi

numberFile=$(mktemp)
# -displayfd: Xvfb picks a free display itself and writes its number once it listens,
# so parallel tests never race for a number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -s "$numberFile" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(tr -dc 0-9 <"$numberFile")
rm -f "$numberFile"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  echo "with-display.sh: Xvfb did not start; running without a display" >&2
  exec "$@"
fi
DISPLAY=:$number "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
