#!/usr/bin/env bash
# Builds Velquor in a Release tree of its own (build/package: no sanitizers,
# no tests, Debian's hardening flags, prefix /usr) and makes the .debs with
# CPack. Prints the path of each package, one a line: python3-velquor's
# first when the build has the Python package, velquor's last.
#
# --windows: the Windows zip instead, the window and velquor-cli
# (scripts/package-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} == --windows ]]; then
  exec ./scripts/package-windows.sh
fi

./scripts/install-deps.sh >&2

build=build/package
jobs=$(nproc)

# Debian's compiler and linker flags: stack protector, fortified functions,
# read-only relocations and immediate binding; given on every configure, so
# an existing tree gets them too. --as-needed: no dependency on libraries
# the program never calls (Qt's link interface names OpenGL libraries).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"

# The package preset (CMakePresets.json): Release, clang, prefix /usr, no
# tests or sanitizers; the flags above come on top.
cmake --preset package \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build --preset package -j "$jobs" >&2

rm -f "$build"/velquor_*.deb "$build"/python3-velquor_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake) >&2

if grep -q '^VELQUOR_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  python_debs=("$build"/python3-velquor_*.deb)
  if [[ ${#python_debs[@]} -ne 1 || ! -f ${python_debs[0]} ]]; then
    echo "package: CPack made no single python3-velquor .deb in $build" >&2
    exit 1
  fi
  echo "${python_debs[0]}"
fi
debs=("$build"/velquor_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "package: CPack made no single velquor .deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
