#!/usr/bin/env bash
# Cross-builds velquor-cli for 64-bit Windows in a Release tree of its own
# (build/windows-package: MinGW-w64, linked statically, no tests) and makes
# velquor-cli-<version>-windows-x64.zip with CPack: the program, README.txt
# and LICENSE.txt in one folder. The zip is then unpacked and run under
# Wine. The last line printed is the path of the zip.
set -euo pipefail
cd "$(dirname "$0")/.."

need_install=0
for tool in x86_64-w64-mingw32-g++-posix wine wineserver unzip; do
  command -v "$tool" >/dev/null 2>&1 || need_install=1
done
if ((need_install)); then
  ./scripts/install-deps.sh --with-windows >&2
fi

build=build/windows-package
jobs=$(nproc)

# The windows-package preset (CMakePresets.json): MinGW-w64, Release, no Qt, no tests.
cmake --preset windows-package >&2
cmake --build --preset windows-package -j "$jobs" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/velquor-cli-$version-windows-x64.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP --config CPackConfig.cmake) >&2
[[ -f $zip ]] || { echo "package-windows: CPack made no $zip" >&2; exit 1; }

./tests/packaging/check_windows_zip.sh "$zip" "$version" >&2
echo "$zip"
