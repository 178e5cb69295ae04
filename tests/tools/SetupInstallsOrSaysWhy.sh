#!/usr/bin/env bash
# Runs a copy of tools/setup.sh with stubs for id, dpkg-query, sudo, apt-get,
# cmake and ctest: what it installs, and that it stops before building when
# it cannot install.
set -uo pipefail
top=${1:?usage: $0 <source folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/bin"
cp "$top/tools/setup.sh" "$work/tools/"
for tool in dirname nproc grep cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
stub() { printf '#!%s\n%s\n' "$BASH" "$2" > "$work/bin/$1"; chmod +x "$work/bin/$1"; }
stub id 'echo "$STUB_UID"'
# Installed unless named in STUB_MISSING.
stub dpkg-query 'for p in $STUB_MISSING; do [ "$p" = "${!#}" ] && exit 1; done; echo "install ok installed"'
stub apt-get 'echo "apt-get $*" >> "$STUB_LOG"'
stub cmake 'echo "cmake" >> "$STUB_LOG"'
stub ctest 'echo "ctest" >> "$STUB_LOG"'
sudo_stub='echo "sudo" >> "$STUB_LOG"; "$@"'

# name | uid | sudo there | missing | exit | calls (in order) | text on the terminal
cases=(
  "user without sudo, a package missing|1000|no|qt6-pdf-dev xvfb|1||Missing packages: qt6-pdf-dev xvfb"
  "user without sudo is told what to do|1000|no|cmake|1||as root, or install sudo"
  "user with sudo installs through it|1000|yes|xvfb|0|sudo apt-get update -qq sudo apt-get install -y -qq xvfb cmake cmake ctest|Installing: xvfb"
  "root installs without sudo|0|no|xvfb|0|apt-get update -qq apt-get install -y -qq xvfb cmake cmake ctest|Installing: xvfb"
  "user without sudo, nothing missing|1000|no||0|cmake cmake ctest|"
)

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r name uid has_sudo missing code calls text <<< "$c"
  rm -f "$work/bin/sudo" "$work/log"
  touch "$work/log"
  [ "$has_sudo" = yes ] && stub sudo "$sudo_stub"
  out=$(PATH="$work/bin" STUB_UID=$uid STUB_MISSING=$missing STUB_LOG="$work/log" \
    "$BASH" "$work/tools/setup.sh" test 2>&1)
  rc=$?
  got=$(tr '\n' ' ' < "$work/log" | sed 's/ $//')
  if [ "$rc" -ne "$code" ] || [ "$got" != "$calls" ] || ! grep -qF -- "$text" <<< "$out"; then
    echo "FAIL: $name: exit $rc (expected $code), calls '$got' (expected '$calls'), expected text '$text'"
    echo "$out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} set-up cases hold"
exit $((failures > 0))
