#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit, window, fuzz,
# mocked-kernel HID, installation), then the .deb package's checks and the
# Windows device tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --with-windows

jobs=$(nproc)
# The presets (CMakePresets.json) hold the flags: build/test, Debug, clang,
# sanitizers on; the test preset sets the sanitizers' options and the timeout.
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

# The .deb, from a Release tree of its own: contents, lintian, and (as root)
# installing and removing it with apt-get.
./scripts/test-package.sh

if [[ -x scripts/test-windows.sh ]]; then
  ./scripts/test-windows.sh
fi
