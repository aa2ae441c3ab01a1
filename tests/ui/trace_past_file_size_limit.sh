#!/usr/bin/env bash
# Both programs under a file-size limit with a trace file: the limit ends the
# tracing with one message on standard error, never the program (SIGXFSZ).
# The window runs offscreen until its message appears, is checked to be still
# running and then ended; velquor-cli finishes its command with exit code 0.
# Usage: trace_past_file_size_limit.sh PATH-TO-VELQUOR PATH-TO-VELQUOR-CLI
set -uo pipefail
window=${1:?usage: $0 PATH-TO-VELQUOR PATH-TO-VELQUOR-CLI}
cli=${2:?usage: $0 PATH-TO-VELQUOR PATH-TO-VELQUOR-CLI}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
work=$(mktemp -d)
pid=""
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# 1 KiB: some twenty trace lines.
limit_blocks=1

# velquor-cli: 200 bytes on the USART, two records each.
bytes=$(printf '%02X ' $(seq 0 199))
(ulimit -f "$limit_blocks"; exec "$cli" --simulate --trace "$work/cli.txt" usart send "$bytes") \
    >"$work/cli.out" 2>"$work/cli.err"
status=$?
[[ $status -eq 0 ]] || fail "velquor-cli ended with $status: $(cat "$work/cli.err")"
count=$(grep -c "^velquor-cli: cannot write trace file '$work/cli.txt': File too large; tracing stopped$" "$work/cli.err")
[[ $count -eq 1 ]] || fail "velquor-cli reported the trace failure $count times: $(cat "$work/cli.err")"
size=$(stat -c %s "$work/cli.txt")
((size > 0 && size <= 1024)) || fail "velquor-cli's trace holds $size bytes"

# The window: the monitor's probes fill the trace within seconds.
(ulimit -f "$limit_blocks"; QT_QPA_PLATFORM=offscreen exec "$window" --simulate --trace "$work/window.txt") \
    >"$work/window.out" 2>"$work/window.err" &
pid=$!
message="^velquor: cannot write trace file '$work/window.txt': File too large; tracing stopped$"
for _ in $(seq 300); do
    grep -q "$message" "$work/window.err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q "$message" "$work/window.err" || fail "the window did not report the trace failure: $(cat "$work/window.err")"
# Still running a while after the failed write.
sleep 1
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
else
    wait "$pid"
    fail "the window ended with $? after the failed trace write"
fi
pid=""
count=$(grep -c "$message" "$work/window.err")
[[ $count -eq 1 ]] || fail "the window reported the trace failure $count times"

((failures == 0)) && echo "ok"
exit $((failures > 0))
