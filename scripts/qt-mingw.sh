#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (x86_64-w64-mingw32, posix threads, shared
# libraries) from Debian's qt6-base source package, the same version as the
# installed host tools (moc, rcc, uic come from qt6-base-dev-tools through
# QT_HOST_PATH), with only what the window needs: Core, Gui, Widgets, the
# Windows platform plugin and the styles. Qt's bundled zlib, libpng,
# freetype, harfbuzz, pcre2 and double-conversion are built in, as Debian has
# no MinGW builds of them.
#
# The result is installed once into a cache folder; a later run with the same
# source and options finds it there and returns at once. The last line
# printed is the Qt prefix (what CMAKE_PREFIX_PATH needs).
#
# The source is fetched with apt-get through a private sources list: the
# system's apt sources, lists and caches are never changed.
#
#   VELQUOR_CACHE     cache folder (default ~/.cache/velquor)
#   VELQUOR_QT_JOBS   parallel build jobs (default: processors, at most 2)
#
# --print-prefix: print where the Qt of this source would be and exit 0 if it
# is built there, 1 if not; builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${VELQUOR_CACHE:-$HOME/.cache/velquor}
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [[ -z $version ]]; then
  if [[ ${1:-} == --print-prefix ]]; then exit 1; fi
  ./scripts/install-deps.sh --with-windows >&2
  version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
fi
triple=x86_64-w64-mingw32

# What the build is configured with; a change here builds Qt again.
options=(
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_network=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  # Debian's source has no src/3rdparty/wintab, which the Windows platform
  # plugin's tablet support needs. OpenGL stays on: the 6.4 Windows platform
  # plugin does not compile without it.
  -DFEATURE_tabletevent=OFF
)
key=$(printf '%s\n' "$version" "$triple" "${options[@]}" | sha256sum | cut -c1-12)
prefix=$cache/qt-$version-$triple-$key
stamp=$prefix/velquor-qt-build.txt

if [[ ${1:-} == --print-prefix ]]; then
  echo "$prefix"
  [[ -f $stamp ]]
  exit
fi
srcdir=$cache/qt6-base-source-$version

# Qt's licence texts, Debian's copyright file (Qt and every library bundled
# in it) and where the source comes from, beside the built libraries: the
# Windows zip ships them with Qt's DLLs.
write_licences() {
  local dir=$prefix/velquor-licences
  [[ -f $dir/Qt/SOURCE.txt ]] && return
  rm -rf "$dir.part"
  mkdir -p "$dir.part/Qt"
  tar -xJf "$srcdir"/qt6-base_*.orig.tar.xz -C "$dir.part/Qt" --strip-components=2 --wildcards '*/LICENSES/*.txt'
  tar -xJf "$srcdir"/qt6-base_*.debian.tar.xz -O debian/copyright >"$dir.part/Qt/copyright.txt"
  cat >"$dir.part/Qt/SOURCE.txt" <<EOT
Qt $version for Windows (x86_64-w64-mingw32)
============================================

The Qt DLLs shipped with Velquor (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the
plugins in platforms\\ and styles\\) are Qt 6, used under the GNU Lesser General
Public License version 3 (LGPL-3.0-only.txt). They are shipped unmodified, as
built from Debian's source package qt6-base, version $version:

    https://deb.debian.org/debian/pool/main/q/qt6-base/
    $(basename "$srcdir"/qt6-base_*.dsc) and the files it names
    (or: apt-get source qt6-base=$version on Debian 12 "bookworm")

Qt's upstream source is at https://download.qt.io/. copyright.txt lists the
copyright holders and licences of Qt and of the libraries built into it
(zlib, libpng, FreeType, HarfBuzz, PCRE2, double-conversion and others).

You may replace these DLLs with your own build of the same Qt version. To
rebuild them exactly as shipped, run scripts/qt-mingw.sh from Velquor's source
on a Debian 12 machine: it fetches this source package, builds it with the
MinGW-w64 cross compiler with the options below and prints where the result
is.

Configure options:
$(printf '    %s\n' "${options[@]}")
EOT
  mv "$dir.part" "$dir"
}

if [[ -f $stamp ]]; then
  write_licences
  echo "qt-mingw: Qt $version for $triple is already built ($(sed -n 's/^took: //p' "$stamp"))" >&2
  echo "$prefix"
  exit 0
fi

need_install=0
for tool in $triple-g++-posix ninja dpkg-source; do
  command -v "$tool" >/dev/null 2>&1 || need_install=1
done
if ((need_install)); then
  ./scripts/install-deps.sh --with-windows >&2
fi

mkdir -p "$cache"
# One build at a time per cache folder; a second caller waits and then finds
# the finished Qt.
exec 9>"$cache/qt-mingw.lock"
flock 9
if [[ -f $stamp ]]; then
  write_licences
  echo "$prefix"
  exit 0
fi

jobs=$(nproc)
if ((jobs > 2)); then jobs=2; fi
jobs=${VELQUOR_QT_JOBS:-$jobs}
started=$SECONDS

# The source package, kept beside the result: it is what the zip's licence
# note points at.
work=$cache/qt-work-$key
if ! compgen -G "$srcdir/qt6-base_*.dsc" >/dev/null; then
  echo "qt-mingw: fetching Debian's qt6-base $version source" >&2
  apt_dir=$work/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$srcdir.part"
  printf '%s\n' \
    'deb-src http://deb.debian.org/debian bookworm main' \
    'deb-src http://deb.debian.org/debian bookworm-updates main' \
    'deb-src http://deb.debian.org/debian-security bookworm-security main' >"$apt_dir/sources.list"
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  apt-get "${apt_opts[@]}" -q update >&2
  (cd "$srcdir.part" && apt-get "${apt_opts[@]}" -q source --download-only "qt6-base=$version") >&2
  rm -rf "$srcdir"
  mv "$srcdir.part" "$srcdir"
fi

# A build stopped part-way (a closed session, a reboot) goes on where it
# was: the unpacked source and the configured tree stay until Qt is
# installed.
configured=$work/build/velquor-configured
resumed=""
if [[ -f $configured ]]; then
  echo "qt-mingw: going on with the stopped build in $work/build" >&2
  resumed=", going on with a stopped build"
else
  # Unpacked with Debian's patches applied: the same source the host tools
  # were built from.
  rm -rf "$work/src" "$work/build"
  mkdir -p "$work"
  dpkg-source --no-copy -x "$srcdir"/qt6-base_*.dsc "$work/src" >&2

  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

  rm -rf "$prefix"
  echo "qt-mingw: configuring Qt $version for $triple into $prefix" >&2
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}" >&2
  touch "$configured"
fi
echo "qt-mingw: building with $jobs jobs" >&2
cmake --build "$work/build" -j "$jobs" >&2
cmake --install "$work/build" >&2

took=$((SECONDS - started))
took_text="$((took / 60)) min $((took % 60)) s wall, $jobs jobs$resumed, load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
{
  echo "version: $version"
  echo "target: $triple"
  echo "source: Debian source package qt6-base $version (bookworm), Debian's patches applied"
  echo "took: $took_text"
  echo "options:"
  printf '  %s\n' "${options[@]}"
} >"$stamp"
cp "$srcdir"/qt6-base_*.dsc "$prefix/"
write_licences
rm -rf "$work"
echo "qt-mingw: built Qt $version for $triple in $took_text" >&2
echo "$prefix"
