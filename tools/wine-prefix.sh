#!/usr/bin/env bash
# Creates a Wine prefix for one build tree: win32 for the 32-bit build, win64 for the 64-bit.
# Mono and Gecko are suppressed, so creation needs no network and no prompt.
# usage: wine-prefix.sh PREFIX win32|win64 STAMP
set -euo pipefail
prefix=$1 arch=$2 stamp=$3
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
fi

# A program that crashes must end with its exception code. For an unhandled exception
# Wine starts the debugger the AeDebug key names (winedbg --auto), which attaches, prints
# a backtrace and then may end the process with exit code 0: a crash would read as
# success. The debugger named here does not exist, so none starts and the process ends
# with the exception code (its low byte as the Linux exit status). A win64 prefix has the
# key twice, for its 64-bit and its 32-bit programs.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
no_debugger='C:\windows\no-crash-debugger.exe %ld %ld'
views=("")
[ "$arch" = win64 ] && views=(/reg:64 /reg:32)
if [ "$(grep -c -F 'no-crash-debugger.exe' "$prefix/system.reg")" -ne "${#views[@]}" ]; then
  for view in "${views[@]}"; do
    for value in "Debugger:$no_debugger" "Auto:1"; do
      # shellcheck disable=SC2086 # no view is no word
      WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        wine reg add "$aedebug" /v "${value%%:*}" /t REG_SZ /d "${value#*:}" /f $view >/dev/null 2>&1
    done
  done
  WINEPREFIX=$prefix wineserver -w  # the registry is written to disk
  [ "$(grep -c -F 'no-crash-debugger.exe' "$prefix/system.reg")" -eq "${#views[@]}" ] ||
    { echo "wine-prefix.sh: cannot set the crash debugger in $prefix" >&2; exit 1; }
fi
touch "$stamp"
