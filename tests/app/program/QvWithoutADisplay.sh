#!/usr/bin/env bash
# Started without a display, QV says so in one line and fails instead of aborting.
qv=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qv" 2>&1)
status=$?
[ "$status" -eq 1 ] || { echo "exit status $status, not 1: $out"; exit 1; }
[ "$(wc -l <<<"$out")" -eq 1 ] || { echo "more than one line: $out"; exit 1; }
grep -q "xvfb-run" <<<"$out" || { echo "no hint to xvfb-run: $out"; exit 1; }
echo "$out"
