#!/usr/bin/env bash
# Cross-builds the window (velquor.exe) and velquor-cli for 64-bit Windows
# in a Release tree of its own (build/windows-package: MinGW-w64, no tests)
# and makes velquor-<version>-windows-x64.zip with CPack: one folder with
# both programs, the Qt and MinGW runtime DLLs they import, Qt's Windows
# platform and style plugins, README.txt, LICENSE.txt and the licence texts
# of Qt and the MinGW runtime. The zip is then unpacked and its programs run
# under Wine, the window driven on an X server of the check's own. The last
# line printed is the path of the zip.
#
# The window needs Qt for MinGW: scripts/qt-mingw.sh builds it first when
# this machine has none yet (once; it takes long, see docs/windows.md).
set -euo pipefail
cd "$(dirname "$0")/.."

need_install=0
for tool in x86_64-w64-mingw32-g++-posix wine wineserver unzip Xvfb openbox xdotool xclip; do
  command -v "$tool" >/dev/null 2>&1 || need_install=1
done
if ((need_install)); then
  ./scripts/install-deps.sh --with-windows >&2
fi

build=build/windows-package
jobs=$(nproc)

./scripts/qt-mingw.sh >&2

# The windows-package preset (CMakePresets.json): MinGW-w64, Release, the
# window and velquor-cli, no tests.
cmake --preset windows-package >&2
cmake --build --preset windows-package -j "$jobs" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/velquor-$version-windows-x64.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP --config CPackConfig.cmake) >&2
[[ -f $zip ]] || { echo "package-windows: CPack made no $zip" >&2; exit 1; }

./tests/packaging/check_windows_zip.sh "$zip" "$version" >&2
echo "$zip"
