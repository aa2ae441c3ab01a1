#!/usr/bin/env bash
# Cross-builds the device library, the simulated board and their tests for
# 64-bit Windows with MinGW-w64, and runs the tests under Wine in a fresh,
# temporary Wine prefix that is removed again afterwards.
#
#   VELQUOR_WINDOWS_BUILD   build folder (default build/windows)
#   VELQUOR_WINDOWS_JOBS    parallel build and test jobs (default: processors, at most 2)
set -euo pipefail
cd "$(dirname "$0")/.."

need_install=0
for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  command -v "$tool" >/dev/null 2>&1 || need_install=1
done
[[ -d /usr/src/googletest ]] || need_install=1
if ((need_install)); then
  ./scripts/install-deps.sh --with-windows
fi

build=${VELQUOR_WINDOWS_BUILD:-build/windows}
jobs=$(nproc)
if ((jobs > 2)); then jobs=2; fi
jobs=${VELQUOR_WINDOWS_JOBS:-$jobs}

cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DVELQUOR_GUI=OFF
cmake --build "$build" -j "$jobs"

# A prefix of our own, created explicitly: one that the first test program
# creates on the fly shows that program no HID interfaces.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/velquor-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT

echo "Creating the Wine prefix in $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

# One persistent server for the whole run; without it every test program
# waits for Wine's background processes to start and stop.
wineserver -p
wine cmd /c exit >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
