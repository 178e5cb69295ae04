#!/usr/bin/env bash
# Configures the probe project with xvfb-run hidden or stubbed, in and out
# of CI: in CI a configure without xvfb-run must stop and name it.
set -uo pipefail
top=${1:?usage: $0 <source folder> <c++ compiler> <GTest_DIR> <ninja>}
cxx=$2 gtest_dir=$3 ninja=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/stub"
printf '#!/bin/sh\n' > "$work/stub/xvfb-run"
chmod +x "$work/stub/xvfb-run"
# Every folder of PATH and the system's own are hidden from find_program.
hidden="${PATH//:/;};/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin"

# name | CI | xvfb-run folder | configure succeeds | text the output holds
cases=(
  "CI without xvfb-run|1||no|xvfb-run was not found"
  "CI set to true without xvfb-run|true||no|xvfb-run was not found"
  "no CI without xvfb-run|||yes|No xvfb-run: xprobe does not run"
  "CI with xvfb-run|1|$work/stub|yes|Generating done"
)

failures=0
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name ci stub succeeds text <<< "$c"
  n=$((n + 1))
  ci_env=(-u CI)
  [ -n "$ci" ] && ci_env=(CI="$ci")
  out=$(env "${ci_env[@]}" cmake -S "$top/tests/cmake/xprobe" -B "$work/build$n" -G Ninja \
    -DCMAKE_MAKE_PROGRAM="$ninja" -DCMAKE_CXX_COMPILER="$cxx" -DGTest_DIR="$gtest_dir" -DQV_TOP="$top" \
    -DCMAKE_IGNORE_PATH="$hidden" -DCMAKE_PROGRAM_PATH="$stub" 2>&1)
  rc=$?
  ok=yes
  [ "$rc" -ne 0 ] && ok=no
  if [ "$ok" != "$succeeds" ] || ! grep -qF "$text" <<< "$out"; then
    echo "FAIL: $name: exit $rc, expected success: $succeeds, expected text: $text"
    echo "$out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} configure cases hold"
exit $((failures > 0))
