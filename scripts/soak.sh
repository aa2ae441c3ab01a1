#!/usr/bin/env bash
# Soaks the window on the simulated board for MINUTES (default 60) and checks
# that nothing was lost. Builds velquor_soak_bench in a Release configuration
# with debug information and without sanitizers (build/release), runs it and
# keeps its output in build/release/soak-MODE.log.
#
# Modes:
#   traffic  the USART loopback at the poller's full rate with SPI and I2C
#            lines every 100-200 ms, page changes, auto-send, saves and Clear;
#            a sample of resident memory, heap, descriptors and values held
#            every minute; at the end the trace, the panes and the saved logs
#            are compared value for value (the default).
#
# Usage: scripts/soak.sh [MINUTES] [MODE] [-- extra options for the soak]
#   e.g. scripts/soak.sh 10, scripts/soak.sh 60 traffic -- --seed 7
# Exits non-zero when the build fails or the check finds a difference.
set -uo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-60}
mode=${2:-traffic}
shift $(($# > 2 ? 2 : $#))
[[ ${1:-} == "--" ]] && shift
case "$mode" in
  traffic) ;;
  *)
    echo "soak: unknown mode '$mode' (modes: traffic)" >&2
    exit 2
    ;;
esac

./scripts/install-deps.sh || exit 1

build=build/release
# The release preset (CMakePresets.json): RelWithDebInfo, clang, no sanitizers or tests.
cmake --preset release >/dev/null || exit 1
cmake --build --preset release -j "$(nproc)" --target velquor_soak_bench >"$build/soak-build.log" 2>&1 || {
  tail -40 "$build/soak-build.log"
  echo "soak: the build failed (log: $build/soak-build.log)" >&2
  exit 1
}

log="$build/soak-$mode.log"
case "$mode" in
  traffic)
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
      "$build/bench/velquor_soak_bench" --mode traffic --minutes "$minutes" "$@" \
      2> >(grep -v 'XDG_RUNTIME_DIR' >&2) | tee "$log"
    rc=${PIPESTATUS[0]}
    ;;
esac
echo "soak: log in $log"
exit "$rc"
