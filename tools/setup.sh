#!/usr/bin/env bash
# Installs what the build needs, configures, builds, then starts QV ("run"),
# runs every test ("test"), the benchmarks ("bench") or fresh schedules
# ("soak [count] [line|operations|both]", from seed $QV_SCHEDULE_FIRST, else one
# drawn from the time; QV_SCHEDULE_ALL=1 draws the line timings of faults not yet
# mended too).
set -euo pipefail

mode=${1:-run}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-pdf-dev)
# The window tests also run in a real X server with the desktop fonts, given
# a user's input there by xdotool.
if [ "$mode" = test ]; then packages+=(xvfb xauth fonts-dejavu-core xdotool); fi

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages: ${missing[*]}" >&2
      echo "Run $0 as root, or install sudo, so that they can be installed." >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

configure_and_build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

test_build_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQV_SANITIZE=ON -DQV_BENCHMARKS=OFF)

install_missing

case "$mode" in
  run)
    configure_and_build "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF
    exec "$top/build/release/bin/QV" "${@:2}"
    ;;
  test)
    # Line tables are all the sanitizers' reports need, and build a fifth faster.
    configure_and_build "$top/build/test" "${test_build_flags[@]}"
    ctest --test-dir "$top/build/test" --output-on-failure -j "$jobs" --timeout 300
    ;;
  bench)
    configure_and_build "$top/build/bench" -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=ON -DQV_BENCHMARKS=ON
    for b in "$top"/build/bench/tests/bin/bench_*; do
      [ -x "$b" ] && "$b"
    done
    ;;
  soak)
    count=${2:-1000}
    suites=${3:-both}
    first=${QV_SCHEDULE_FIRST:-$(( $(date +%s) % 1000000000 * 1000 ))}
    case "$suites" in
      line) targets=(link_tests) ;;
      operations) targets=(document_tests) ;;
      both) targets=(link_tests document_tests) ;;
      *) echo "usage: $0 soak [count] [line|operations|both]" >&2; exit 2 ;;
    esac
    cmake -S "$top" -B "$top/build/test" -G Ninja "${test_build_flags[@]}"
    cmake --build "$top/build/test" -j "$jobs" -t "${targets[@]}"
    cd "$top/build/test/tests/bin"
    share=$(( (count + jobs - 1) / jobs ))
    status=0
    for program in "${targets[@]}"; do
      if [ "$program" = link_tests ]; then filter='*LineScheduleSeeds.EverySeedHolds/0'; else filter='*OperationScheduleSeeds.EverySeedHolds/0'; fi
      echo "Soak: $count $program schedules from seed $first, in $jobs runs side by side"
      logs=$(mktemp -d)
      pids=()
      for ((i = 0; i < jobs; i++)); do
        QV_SCHEDULE_SOAK=$share QV_SCHEDULE_FIRST=$(( first + i * share )) \
          "./$program" --gtest_filter="$filter" > "$logs/$i.log" 2>&1 &
        pids+=($!)
      done
      for pid in "${pids[@]}"; do wait "$pid" || status=1; done
      for ((i = 0; i < jobs; i++)); do grep -A8 '^seed ' "$logs/$i.log" || true; done
      # A run that stopped without a failing seed (a sanitizer's report) is shown whole.
      for ((i = 0; i < jobs; i++)); do
        grep -q '^seed \|PASSED' "$logs/$i.log" || tail -40 "$logs/$i.log"
      done
      rm -rf "$logs"
    done
    [ "$status" -eq 0 ] && echo "Soak: every schedule held"
    exit "$status"
    ;;
  *)
    echo "usage: $0 run|test|bench|soak [count] [line|operations|both]" >&2
    exit 2
    ;;
esac
