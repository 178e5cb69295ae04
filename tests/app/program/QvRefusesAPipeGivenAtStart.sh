#!/usr/bin/env bash
# QV started with a named pipe for its document refuses it unopened: it
# runs on, and it never waits in the pipe's open for a writer.
set -uo pipefail
qv=$1
work=$(mktemp -d)
qvpid=
finish() {
  [ -n "$qvpid" ] && kill "$qvpid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

mkfifo "$work/pipe.qvd"
export QT_QPA_PLATFORM=offscreen QV_LOG="$work/qv.log"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
# A port that opens, so that no box about ports holds the start before the document.
export QV_COM1=/dev/ptmx
"$qv" "$work/pipe.qvd" &
qvpid=$!
# The log is made with the frame, just before the document named opens.
for _ in $(seq 1200); do
  [ -e "$work/qv.log" ] && break
  sleep 0.05
done
[ -e "$work/qv.log" ] || { echo "QV made no log within 60 s"; exit 1; }
sleep 1
kill -0 "$qvpid" 2>/dev/null || { echo "QV ended"; exit 1; }
# A writer's open returns at once only while a reader holds the pipe open or waits in its open.
if timeout 2 bash -c 'exec 3>"$1"' _ "$work/pipe.qvd"; then
  echo "QV opened the pipe"
  exit 1
fi
kill -0 "$qvpid" 2>/dev/null || { echo "QV ended"; exit 1; }
echo "QV runs and left the pipe unopened"
