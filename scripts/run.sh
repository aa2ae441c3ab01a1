#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it against the
# simulated board. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build/run
# The dev preset (CMakePresets.json): RelWithDebInfo, no tests; builds velquor.
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"
exec "$build/app/velquor" --simulate "$@"
