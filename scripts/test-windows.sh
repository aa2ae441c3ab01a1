#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with MinGW-w64 the core, the device
# library, the simulated board, velquor-cli and their tests, and runs the
# tests under Wine in a fresh, temporary Wine prefix that is removed again
# afterwards. The tests include velquor-cli.exe run from the outside and the
# zip, unpacked and run from a folder of its own.
#
# When Qt for MinGW is built on this machine (scripts/qt-mingw.sh, a cache
# under ~/.cache/velquor), the build has the window too: the zip then holds
# velquor.exe with its DLLs, and the window's tests drive it under Wine on an
# X server of their own. Without that Qt the window's tests are skipped, and
# the last lines printed say so and how to build it: building Qt takes longer
# than a test run should (docs/windows.md has the figures).
#
#   VELQUOR_WINDOWS_BUILD   build folder (default build/windows)
#   VELQUOR_WINDOWS_JOBS    parallel build and test jobs (default: processors, at most 2)
set -euo pipefail
cd "$(dirname "$0")/.."

need_install=0
for tool in x86_64-w64-mingw32-g++-posix wine wineserver unzip Xvfb openbox xdotool xclip; do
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

if qt=$(./scripts/qt-mingw.sh --print-prefix); then
  window=ON
  # Returns at once; completes what the cache holds beside Qt (the licence
  # texts the zip ships).
  ./scripts/qt-mingw.sh >/dev/null
else
  window=OFF
fi

# The windows preset (CMakePresets.json): MinGW-w64 toolchain, Debug, with
# the window when Qt for MinGW is there.
cmake --preset windows -B "$build" -DVELQUOR_GUI=$window
cmake --build "$build" -j "$jobs"

source scripts/lib/wine-prefix.sh

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 || status=$?
if ((status != 0)); then
  # On a busy machine Wine now and then fails to start a test program at all
  # (it ends at once with no output). The tests that failed run once more,
  # alone, and say so; a test that fails again fails the run.
  echo "Running the failed Windows tests once more, one at a time:"
  status=0
  ctest --test-dir "$build" --output-on-failure --rerun-failed --timeout 300 || status=$?
fi

echo
if [[ $window == ON ]]; then
  echo "Windows tests: velquor-cli and the window (velquor.exe under Wine, Qt for MinGW from $qt)."
else
  echo "SKIPPED: the window's Windows tests (velquor.exe from its zip, under Wine)."
  echo "  No Qt for MinGW on this machine (looked for $qt)."
  echo "  Build it once with scripts/qt-mingw.sh (see docs/windows.md for how long it takes),"
  echo "  then run this again. velquor-cli's Windows tests above did run."
fi
exit $status
