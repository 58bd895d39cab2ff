#!/usr/bin/env bash
# A crash in a Windows program under the build's Wine prefix is a failure: a test
# program (the shared test main) reports the exception and its test and exits with the
# crash code; a program without that main exits with the exception's code. Each crash
# runs several times: winedbg, were it started, would end some runs with exit code 0.
# usage: crash_report_test.sh WINE_RUN PREFIX CRASHING_TEST CRASHING_PROGRAM
set -uo pipefail
wine_run=$1 prefix=$2 crashing_test=$3 crashing_program=$4
runs=3
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# expect_crash CASE: the case crashes, is named, and the program exits with 70.
expect_crash() {
  local case=$1 run status
  for run in $(seq $runs); do
    status=0
    timeout 120 "$wine_run" "$prefix" "$crashing_test" --gtest_filter="$case" >"$output" 2>&1 || status=$?
    [ "$status" -eq 70 ] || fail "$case, run $run: exit status $status, expected 70"$'\n'"$(cat "$output")"
    grep -q -E "^CRASH: unhandled exception 0xC0000005 at 0x[0-9A-F]+ \(crashing_test\.exe\) on thread [0-9]+, write of 0x0+, in $case\$" "$output" ||
      fail "$case, run $run: no crash report naming the exception and the test:"$'\n'"$(cat "$output")"
    ! grep -q -i 'winedbg\|Backtrace' "$output" || fail "$case, run $run: a debugger started:"$'\n'"$(cat "$output")"
  done
}
expect_crash Crashing.OnAWorkerThread
expect_crash Crashing.OnTheTestsThread

status=0
timeout 120 "$wine_run" "$prefix" "$crashing_test" --gtest_filter=Crashing.NotWhenTheCodeHandlesTheException \
  >"$output" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "handled exceptions: exit status $status, expected 0"$'\n'"$(cat "$output")"

# 0xC0000005 as the Linux exit status: its low byte.
for run in $(seq $runs); do
  status=0
  timeout 120 "$wine_run" "$prefix" "$crashing_program" >"$output" 2>&1 || status=$?
  [ "$status" -eq 5 ] || fail "the program without the test main, run $run: exit status $status, expected 5"$'\n'"$(cat "$output")"
done

[ "$failures" -eq 0 ] && echo "every crash fails its run and names itself"
[ "$failures" -eq 0 ]
