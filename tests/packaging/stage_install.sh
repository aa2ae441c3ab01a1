#!/usr/bin/env bash
# Installs a whole build into an empty staging folder (DESTDIR), as a package
# build would, for the installation checks to look at.
# Usage: stage_install.sh CMAKE BUILD-DIR STAGE-DIR
set -euo pipefail
cmake=${1:?usage: $0 CMAKE BUILD-DIR STAGE-DIR}
build=${2:?usage: $0 CMAKE BUILD-DIR STAGE-DIR}
stage=${3:?usage: $0 CMAKE BUILD-DIR STAGE-DIR}
rm -rf "$stage"
mkdir -p "$stage"
DESTDIR=$stage "$cmake" --install "$build"
