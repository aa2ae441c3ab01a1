#!/usr/bin/env bash
# The program's command line without a window: --help, --version, refused
# options and an unwritable trace file end at once with the right exit code
# and message.
# Usage: program_command_line.sh PATH-TO-VELQUOR
set -uo pipefail
program=${1:?usage: $0 PATH-TO-VELQUOR}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
unset DISPLAY
failures=0

# expect CODE STREAM PATTERN -- ARGS...
expect() {
    local code=$1 stream=$2 pattern=$3
    shift 4
    local out err status
    out=$("$program" "$@" 2>/tmp/velquor_cli_err.$$)
    status=$?
    err=$(cat /tmp/velquor_cli_err.$$)
    rm -f /tmp/velquor_cli_err.$$
    local text=$out
    [[ $stream == stderr ]] && text=$err
    if [[ $status -ne $code ]] || ! grep -qE -- "$pattern" <<<"$text"; then
        echo "FAIL: velquor $*: exit $status (want $code), $stream: ${text:-<empty>}" >&2
        failures=$((failures + 1))
    fi
}

expect 0 stdout '--trace FILE' -- --help
expect 0 stdout '^Velquor 1\.0$' -- --version
expect 2 stderr "unknown option '--frobnicate'" -- --frobnicate
expect 2 stderr "unknown option '--frobnicate'" -- --simulate --frobnicate
expect 2 stderr "option '--trace' needs a file name" -- --simulate --trace
expect 2 stderr "unexpected argument 'extra'" -- extra
expect 2 stderr "cannot open trace file '/nonexistent-velquor-dir/t.txt'" -- --simulate --trace /nonexistent-velquor-dir/t.txt

((failures == 0)) && echo "ok"
exit $((failures > 0))
