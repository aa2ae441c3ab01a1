#!/usr/bin/env bash
# Builds Velquor in a Release tree of its own (build/package: no sanitizers,
# no tests, Debian's hardening flags, prefix /usr) and makes the .deb with
# CPack. The last line printed is the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh >&2

build=build/package
jobs=$(nproc)

# Debian's compiler and linker flags: stack protector, fortified functions,
# read-only relocations and immediate binding. CMake reads them from the
# environment when it first configures the tree.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELQUOR_TESTS=OFF -DVELQUOR_SANITIZE=OFF -DVELQUOR_FUZZ=OFF >&2
cmake --build "$build" -j "$jobs" >&2

rm -f "$build"/velquor_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake) >&2

debs=("$build"/velquor_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "package: CPack made no single velquor .deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
