#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it against the
# simulated board. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build/run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUOR_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target velquor
exec "$build/app/velquor" --simulate "$@"
