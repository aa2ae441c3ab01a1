#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with MinGW-w64 what needs no Qt (the core,
# the device library, the simulated board, velquor-cli) and their tests, and
# runs the tests under Wine in a fresh, temporary Wine prefix that is removed
# again afterwards. The tests include velquor-cli.exe run from the outside
# and its zip, unpacked and run from a folder of its own.
#
#   VELQUOR_WINDOWS_BUILD   build folder (default build/windows)
#   VELQUOR_WINDOWS_JOBS    parallel build and test jobs (default: processors, at most 2)
set -euo pipefail
cd "$(dirname "$0")/.."

need_install=0
for tool in x86_64-w64-mingw32-g++-posix wine wineserver unzip; do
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

# The windows preset (CMakePresets.json): MinGW-w64 toolchain, Debug, no Qt.
cmake --preset windows -B "$build"
cmake --build "$build" -j "$jobs"

source scripts/lib/wine-prefix.sh

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
