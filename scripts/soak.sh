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
#   churn    the board unplugged and plugged again 1,000 times on the mocked
#            kernel (umockdev) while the USART is served: the real window on
#            hidapi's hidraw path, a foreign device on the freed node, the
#            board back on another number; every replug found, the USART
#            served again after Apply/Start, nothing sent elsewhere, open
#            descriptors flat. MINUTES is not used; `-- --cycles N` sets the
#            number of cycles. Builds the test program with tests on.
#
# Usage: scripts/soak.sh [MINUTES] [MODE] [-- extra options for the soak]
#   e.g. scripts/soak.sh 10, scripts/soak.sh 60 traffic -- --seed 7,
#        scripts/soak.sh 0 churn, scripts/soak.sh 0 churn -- --cycles 200
# Exits non-zero when the build fails or the check finds a difference.
set -uo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-60}
mode=${2:-traffic}
shift $(($# > 2 ? 2 : $#))
[[ ${1:-} == "--" ]] && shift
cycles=1000
case "$mode" in
  traffic) ;;
  churn)
    while [[ $# -gt 0 ]]; do
      case "$1" in
        --cycles)
          [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "soak: --cycles takes a positive number" >&2; exit 2; }
          cycles=$2
          shift 2
          ;;
        *)
          echo "soak: churn takes --cycles N only, not '$1'" >&2
          exit 2
          ;;
      esac
    done
    ;;
  *)
    echo "soak: unknown mode '$mode' (modes: traffic, churn)" >&2
    exit 2
    ;;
esac

./scripts/install-deps.sh || exit 1

build=build/release
tests=OFF target=velquor_soak_bench
[[ $mode == churn ]] && tests=ON target=velquor_linux_hid_churn_tests
# The release preset (CMakePresets.json): RelWithDebInfo, clang, no
# sanitizers; the churn needs the mocked-kernel tests built as well.
cmake --preset release -DVELQUOR_TESTS=$tests >/dev/null || exit 1
cmake --build --preset release -j "$(nproc)" --target "$target" >"$build/soak-build.log" 2>&1 || {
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
  churn)
    # The mocked kernel serves the board; the window runs offscreen in the
    # same process, which restarts itself under umockdev's preload.
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} VELQUOR_CHURN_CYCLES=$cycles \
      "$build/tests/linux_hid/velquor_linux_hid_churn_tests" \
      2> >(grep -v 'XDG_RUNTIME_DIR' >&2) | tee "$log"
    rc=${PIPESTATUS[0]}
    ;;
esac
echo "soak: log in $log"
exit "$rc"
