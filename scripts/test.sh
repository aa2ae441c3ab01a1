#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit, window, fuzz,
# mocked-kernel HID, installation), then the .deb package's checks and the
# Windows device tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --with-windows

jobs=$(nproc)
build=build/test
cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELQUOR_SANITIZE=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# The .deb, from a Release tree of its own: contents, lintian, and (as root)
# installing and removing it with apt-get.
./scripts/test-package.sh

if [[ -x scripts/test-windows.sh ]]; then
  ./scripts/test-windows.sh
fi
