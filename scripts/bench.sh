#!/usr/bin/env bash
# Builds the benchmarks in a Release configuration without sanitizers
# (build/bench), runs them and prints one table of their figures, each with
# its target and PASS or MISS. A miss is reported, not treated as a failure;
# the script fails only when a benchmark cannot be built or does not run.
#
# Where a figure has a floor (the reports the protocol needs at least, the
# time those take at a given time per report, the C++ call under a Python
# one, the poller under a bridge, a bare window under the program's), it is
# shown as a ratio against it, measured in the same run with the repeats
# taken in turns (median, min and max); see each benchmark's opening comment
# for how its floor is made.
#
# The window benchmarks run on the offscreen platform; when Xvfb is there
# they run again on a virtual X server (rows tagged [xcb]), and the poller
# runs once more with Qt's own event dispatcher instead of glib's (rows
# tagged [unix dispatcher]). Only the default rows are held to the poller
# target; memory is held to its target on every platform. A two-minute soak
# of the whole window closes the default rows (scripts/soak.sh runs longer
# ones).
#
# Usage: scripts/bench.sh            (the full log goes to build/bench/bench.log)
set -uo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh || exit 1

build=build/bench
jobs=$(nproc)
# The bench preset (CMakePresets.json): Release, clang, no sanitizers or fuzzers.
cmake --preset bench >/dev/null || exit 1

targets=(velquor_poll_bench velquor_poller_bench velquor_startup_bench velquor_capture_bench velquor_bridge_bench velquor_usart_pacing_bench velquor_entry_bench velquor_soak_bench velquor_eeprom_bench velquor_memory_file_bench)
if [[ -f "$build/bench/CMakeFiles/velquor_hidapi_bench.dir/build.make" ]]; then
  targets+=(velquor_hidapi_bench)
fi
python_bench=0
if grep -q '^VELQUOR_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  targets+=(velquor_native_side velquor_python velquor-cli)
  python_bench=1
fi
echo "Building ${targets[*]} ..."
cmake --build --preset bench -j "$jobs" --target "${targets[@]}" >"$build/bench-build.log" 2>&1 || {
  tail -40 "$build/bench-build.log"
  echo "bench: the build failed (log: $build/bench-build.log)" >&2
  exit 1
}

bin="$build/bench"
log="$build/bench.log"
: >"$log"
failed=()

# Runs one benchmark: its detail to the terminal and the log, without Qt's
# start-up chatter.
run() {
  local label=$1
  shift
  echo
  echo "=== $label"
  echo "=== $label" >>"$log"
  "$@" 2> >(grep -v 'XDG_RUNTIME_DIR' >&2) | tee -a "$log" | grep -v '^RESULT'
  local rc=${PIPESTATUS[0]}
  if ((rc != 0)); then
    failed+=("$label")
    echo "RESULT	$label	did not run (exit $rc)	-	MISS" >>"$log"
  fi
}

run "device work per tick, simulated platform" "$bin/velquor_poll_bench"
if [[ -x "$bin/velquor_hidapi_bench" ]]; then
  run "device work per tick, hidapi on the mocked kernel" "$bin/velquor_hidapi_bench"
else
  echo "bench: umockdev not found, the hidapi benchmark is not built" >&2
fi
run "EEPROM read, write and write+verify against the protocol floor" "$bin/velquor_eeprom_bench"
run "memory files in any record order" "$bin/velquor_memory_file_bench"
run "receive poller rate" env QT_QPA_PLATFORM=offscreen "$bin/velquor_poller_bench"
run "receive poller rate, Qt's own dispatcher" env QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1 "$bin/velquor_poller_bench"
run "start-up" env QT_QPA_PLATFORM=offscreen "$bin/velquor_startup_bench"
run "usart bridge rate against its poller, 0 and 1 ms per report" "$bin/velquor_bridge_bench"
run "USART sends per read of the board" "$bin/velquor_usart_pacing_bench"
run "long captures" env QT_QPA_PLATFORM=offscreen "$bin/velquor_capture_bench"
run "memory per sent entry" env QT_QPA_PLATFORM=offscreen "$bin/velquor_entry_bench"
# A short soak of the whole window (scripts/soak.sh runs the long one).
run "soak, 2 minutes" env QT_QPA_PLATFORM=offscreen "$bin/velquor_soak_bench" --minutes 2 --sample 15
if ((python_bench)); then
  run "Python beside C++ per byte, one process; velquor-cli" env PYTHONPATH="$build/python" \
    /usr/bin/python3 bench/python_pair_bench.py "$bin/libvelquor_native_side.so" "$build/cli/velquor-cli"
else
  echo "bench: pybind11 not found, the Python benchmark is not built" >&2
fi

# The same window benchmarks on a virtual X server, when there is one.
if command -v Xvfb >/dev/null; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [[ -s "$displayfile" ]] && break; sleep 0.05; done
  if [[ -s "$displayfile" ]]; then
    display=":$(head -1 "$displayfile")"
    run "receive poller rate on X" env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$bin/velquor_poller_bench"
    run "start-up on X: to the window mapped, beside a bare window" env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$bin/velquor_startup_bench"
  else
    echo "bench: Xvfb did not start, the X rows are left out" >&2
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$displayfile"
fi

echo
echo "=== Results (targets: tick < 50 us, FindDevice linear, poller >= 950 values/s, memory < 60 MB,"
echo "    hidapi tick <= 1.5 x the two-ioctl floor, <= 1 enumeration per 1000 poller ticks,"
echo "    EEPROM reports <= 1.01 x the protocol floor (write+verify 1.02), time <= 1.1 x floor at 1-2 ms/report,"
echo "    pane <= 64 B/value, stall <= 50 ms, transmit list <= 32 B/row, bridge >= 0.95 x its poller,"
echo "    start-up <= 3 x a bare Qt window, sent entry < 4096 B, soak slope <= 16 B/value and an hour < 100 MB,"
echo "    Python <= 1.2 x C++ per byte, usart transact <= 1 write call per 64 bytes answered)"
grep '^RESULT' "$log" | awk -F'\t' '
  BEGIN { printf "%-58s %-62s %-32s %s\n", "measure", "figure", "target", "verdict";
          printf "%-58s %-62s %-32s %s\n", "-------", "------", "------", "-------" }
  { printf "%-58s %-62s %-32s %s\n", $2, $3, $4, $5
    if ($5 == "PASS") pass++; else if ($5 == "MISS") miss++ }
  END { printf "\ntargets met: %d, missed: %d\n", pass, miss }'

if ((${#failed[@]})); then
  echo "bench: did not run: ${failed[*]}" >&2
  exit 1
fi
exit 0
