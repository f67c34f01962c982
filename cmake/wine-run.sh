#!/bin/sh
# Runs a Windows program under Wine, for the tests: wine-run.sh WINE PROGRAM
# [ARGUMENT...]. Now and then, on a busy machine, Wine fails to start a
# program at all: it ends with an error and neither the program nor Wine has
# written a byte. Such a start is tried again, up to three times; a program
# that ran, whatever its result, is never run twice.
wine=$1
shift
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
    break
  fi
done
cat "$out"
cat "$err" >&2
exit "$status"
