#!/usr/bin/env bash
# The launcher's usage: no command, help, -h and --help print it and exit 0 without
# setting anything up; an unknown command prints it on standard error and exits 2, and
# so does a test selection the test command cannot use.
# usage: launcher_usage_test.sh LAUNCHER
set -uo pipefail
launcher=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for arguments in "" help -h --help; do
  output=$("$launcher" $arguments 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "'molvane $arguments' exits $status, not 0"
  grep -q '^  ./molvane test ' <<<"$output" || fail "'molvane $arguments' prints no usage: $output"
  ! grep -q -v '^  ./molvane \|^The project' <<<"$output" || fail "'molvane $arguments' prints more than the usage: $output"
done

errors=$("$launcher" frobnicate 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "'molvane frobnicate' exits $status, not 2"
[ -z "$("$launcher" frobnicate 2>/dev/null)" ] || fail "'molvane frobnicate' writes to standard output"
grep -q 'unknown command: frobnicate' <<<"$errors" || fail "'molvane frobnicate' does not name the command: $errors"
grep -q '^  ./molvane test ' <<<"$errors" || fail "'molvane frobnicate' prints no usage: $errors"

# A test selection it cannot use is refused on standard error, before anything is set up
# or built (nothing on standard output).
refused() {
  local expected=$1 status errors
  shift
  errors=$("$launcher" "$@" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "'molvane $*' exits $status, not 2"
  [ -z "$("$launcher" "$@" 2>/dev/null)" ] || fail "'molvane $*' writes to standard output"
  grep -q -e "$expected" <<<"$errors" || fail "'molvane $*' does not say '$expected': $errors"
}
refused 'test -R needs a pattern' test -R
refused 'test -R needs a pattern' test -R ''
refused 'unknown argument to test: --frobnicate' test --frobnicate

[ "$failures" -eq 0 ] && echo "the launcher's usage is as documented"
exit $((failures > 0))
