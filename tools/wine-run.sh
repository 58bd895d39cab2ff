#!/usr/bin/env bash
# Runs a Windows program under Wine inside a given prefix, quietly and without
# touching the user's home: the emulator that CTest puts in front of every Windows test.
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
