#!/usr/bin/env bash
# Runs the real program against the simulated board on a virtual X server
# with a window manager, closes it through its window after about two
# seconds (Alt+F4, a close request from the window manager) and checks the
# trace it wrote: the Greeting first, then presence probes and the opening
# indicator steps, and a Release as the last record written.
# Usage: program_under_xvfb.sh PATH-TO-VELQUOR
set -uo pipefail

program=${1:?usage: $0 PATH-TO-VELQUOR}
work=$(mktemp -d)
trace=$work/trace.txt
pids=()

cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -f $trace ]]; then
        echo "--- trace ---" >&2
        cat "$trace" >&2
    fi
    exit 1
}

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
display=$(tr -d '[:space:]' <"$work/display")
[[ -n $display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || fail "no X server on $DISPLAY"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

unset QT_QPA_PLATFORM
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$program" --simulate --trace "$trace" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

wid=""
for _ in $(seq 150); do
    wid=$(xdotool search --onlyvisible --name '^VLQ$' 2>/dev/null | head -1)
    [[ -n $wid ]] && break
    sleep 0.1
done
[[ -n $wid ]] || fail "the window VLQ did not appear"

sleep 2.2
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
xdotool key alt+F4

status=""
for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        status=$?
        break
    fi
    sleep 0.1
done
[[ -n $status ]] || fail "the program did not end after the close request"
[[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/program.log")"

[[ -s $trace ]] || fail "no trace written"
line_re='^[0-9]+\.[0-9]{6} [WR]( [0-9A-F]{2}){10}( FAIL)? # [^#]+$'
while IFS= read -r line; do
    [[ $line =~ $line_re ]] || fail "malformed trace line: $line"
done <"$trace"

first=$(head -1 "$trace")
[[ ${first#* } == "W 00 00 03 00 00 00 00 00 00 01 # greeting" ]] || fail "first line is not the Greeting: $first"

writes=$(grep -c ' W ' "$trace")
probes=$(grep -cE ' W 05 00 .. 00 00 00 00 00 00 01 #' "$trace")
reads=$(grep -c ' R ' "$trace")
(( probes >= 4 )) || fail "expected at least 4 probe or indicator writes, found $probes"
(( reads >= 2 )) || fail "expected at least 2 probe reads, found $reads"
# The opening indicator steps 0 and 1 follow the first present ticks.
grep -qE ' W 05 00 00 00 00 00 00 00 00 01 #' "$trace" || fail "indicator step 0 missing"
grep -qE ' W 05 00 01 00 00 00 00 00 00 01 #' "$trace" || fail "indicator step 1 missing"
grep -q ' FAIL #' "$trace" && fail "an exchange failed"

last_write=$(grep ' W ' "$trace" | tail -1)
read -r -a b <<<"${last_write#* W }"
[[ ${b[0]} == 05 && ${b[2]} == 06 ]] || fail "last write is not Release: $last_write"
echo "ok: $writes writes, $reads reads, closed with Release"
