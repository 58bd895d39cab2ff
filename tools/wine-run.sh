#!/usr/bin/env bash
# Runs a Windows program under Wine inside a given prefix, quietly and without
# touching the user's home: the emulator that CTest puts in front of every Windows test.
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine converts file names and arguments through the locale's character set: under
# C or POSIX only ASCII survives, so a name such as "Fotos/Köln.jpg" could not be opened.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  "" | C | POSIX) export LC_ALL=C.UTF-8 LANG=C.UTF-8 ;;
esac
exec wine "$@"
