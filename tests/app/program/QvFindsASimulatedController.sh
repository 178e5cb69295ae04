#!/usr/bin/env bash
# QV itself, offscreen, with COM1 on a simulated KDV20P at address 3: its
# scan finds the controller and the communication log holds the traffic.
set -euo pipefail
qv=$1
qvsim=$2
work=$(mktemp -d)
qvpid=
simpid=
finish() {
  [ -n "$qvpid" ] && kill "$qvpid" 2>/dev/null
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

mkfifo "$work/in"
"$qvsim" KDV20P:3 <"$work/in" >"$work/path" &
simpid=$!
exec 3>"$work/in"  # the simulator answers while this stays open
# Bounds in seconds, far above what a loaded machine takes.
for _ in $(seq 600); do
  [ -s "$work/path" ] && break
  sleep 0.05
done
[ -s "$work/path" ] || { echo "the simulator gave no line within 30 s"; exit 1; }

export QT_QPA_PLATFORM=offscreen QV_LOG="$work/qv.log"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
QV_COM1=$(head -n1 "$work/path")
export QV_COM1
for n in 2 3 4 5 6 7 8; do export "QV_COM$n=/nonexistent/ttyS$((n - 1))"; done
"$qv" &
qvpid=$!

for _ in $(seq 2400); do
  if grep -qa "Scan(Success)" "$work/qv.log" 2>/dev/null; then break; fi
  kill -0 "$qvpid" 2>/dev/null || { echo "QV ended early"; exit 1; }
  sleep 0.05
done
log=$(cat -v "$work/qv.log")
fail() { echo "$1"; echo "--- log ---"; echo "$log" | head -60; exit 1; }
grep -qa "Scan(Success)" <<<"$log" || fail "the scan did not end within 120 s"
grep -qa "Port 1 Baud 9600" <<<"$log" || fail "the log does not name the port"
grep -qa "Recv" <<<"$log" || fail "no received line in the log"
grep -qa "KDV20P" <<<"$log" || fail "the controller's identification is not in the log"
echo "found: $(grep -a -m1 KDV20P <<<"$log")"
