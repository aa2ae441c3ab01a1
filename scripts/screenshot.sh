#!/usr/bin/env bash
# Takes docs/screenshot.png: the program on the simulated board on a virtual
# X server, once the status bar reads "Device Connected" (the first present
# tick, seen in the trace as indicator step 0).
# Usage: scripts/screenshot.sh [PATH-TO-VELQUOR] [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/run/app/velquor}
out=${2:-docs/screenshot.png}
work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=$(tr -d '[:space:]' <"$work/display")
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

unset QT_QPA_PLATFORM
ASAN_OPTIONS=detect_leaks=0 "$program" --simulate --trace "$work/trace.txt" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    grep -q ' W 05 00 00 00 00 00 00 00 00 01$' "$work/trace.txt" 2>/dev/null && break
    sleep 0.05
done
grep -q ' W 05 00 00 00 00 00 00 00 00 01$' "$work/trace.txt" || { echo "the board never showed as connected" >&2; exit 1; }
sleep 0.3
wid=$(xdotool search --onlyvisible --name '^VLQ$' | head -1)
[[ -n $wid ]] || { echo "no window" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
import -window "$wid" "$out"
echo "wrote $out"
