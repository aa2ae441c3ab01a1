#!/usr/bin/env bash
# Checks the Windows zip as a user gets it: it unpacks into a folder of its
# own holding the programs, README.txt and LICENSE.txt (text with CR LF line
# ends), and the programs run from there under Wine.
#
# The zip with the window (velquor-VERSION-windows-x64.zip) also holds the
# DLLs the programs import, found from their import tables, the Qt plugins
# and the licence texts of Qt and the MinGW runtime; the window's own tests
# (tests/windows/window_under_wine.py) then drive velquor.exe from the
# unpacked folder. velquor-cli-VERSION-windows-x64.zip is velquor-cli.exe
# alone, linked statically.
# Usage: check_windows_zip.sh [--cpack BUILD-DIR] ZIP VERSION
# --cpack first makes ZIP from the build folder's CPack settings.
# The Wine environment comes from scripts/lib/wine-prefix.sh (a fresh
# prefix unless the caller has one running).
set -uo pipefail
usage="usage: $0 [--cpack BUILD-DIR] ZIP VERSION"
if [[ ${1:-} == --cpack ]]; then
    build=${2:?$usage}
    shift 2
    (cd "$build" && cpack -G ZIP --config CPackConfig.cmake >/dev/null) || { echo "FAIL: CPack made no zip" >&2; exit 1; }
fi
zip=${1:?$usage}
version=${2:?$usage}
cd "$(dirname "$0")/../.."
zip=$(realpath "$zip")
source scripts/lib/wine-prefix.sh

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

folder=$(basename "$zip" .zip)
case $folder in
    velquor-$version-windows-x64) window=1 ;;
    velquor-cli-$version-windows-x64) window=0 ;;
    *) echo "FAIL: the zip is named $(basename "$zip"), not velquor[-cli]-$version-windows-x64.zip" >&2; exit 1 ;;
esac

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/velquor-zip.XXXXXX")
trap 'rm -rf "$unpacked"; declare -F velquor_stop_wine >/dev/null && velquor_stop_wine' EXIT
unzip -q "$zip" -d "$unpacked" || { echo "FAIL: $zip does not unpack" >&2; exit 1; }

dir=$unpacked/$folder
contents=$(cd "$unpacked" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if ((window)); then
    # One folder; beside the programs and texts only DLLs, the plugins and
    # the licence texts. Which DLLs: check_windows_imports.py.
    unexpected=$(grep -vxE "$folder/(velquor\.exe|velquor-cli\.exe|README\.txt|LICENSE\.txt|[^/]+\.dll|platforms/qwindows\.dll|styles/[^/]+\.dll|licences/(Qt|MinGW)/[^/]+\.txt)" <<<"$contents")
    [[ -z $unexpected ]] || fail "the zip holds unexpected files:"$'\n'"$unexpected"
    for wanted in velquor.exe velquor-cli.exe README.txt LICENSE.txt platforms/qwindows.dll Qt6Core.dll \
        Qt6Gui.dll Qt6Widgets.dll licences/Qt/LGPL-3.0-only.txt licences/Qt/GPL-3.0-only.txt \
        licences/Qt/copyright.txt licences/Qt/SOURCE.txt; do
        [[ -f $dir/$wanted ]] || fail "the zip has no $wanted"
    done
    compgen -G "$dir/styles/*.dll" >/dev/null || fail "the zip has no style plugin"
    compgen -G "$dir/licences/MinGW/*.txt" >/dev/null || fail "the zip has no licence text of the MinGW runtime"
    grep -q "scripts/qt-mingw.sh" "$dir/licences/Qt/SOURCE.txt" || fail "SOURCE.txt does not say how to rebuild Qt"
    /usr/bin/python3 tests/packaging/check_windows_imports.py "$dir" || fail "the DLLs beside the programs"
else
    wanted=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/velquor-cli.exe")
    [[ $contents == "$wanted" ]] || fail "the zip holds"$'\n'"$contents"$'\n'"instead of"$'\n'"$wanted"
fi

for text in README.txt LICENSE.txt; do
    [[ -s $dir/$text ]] || { fail "$text is missing or empty"; continue; }
    lines=$(wc -l < "$dir/$text")
    crlf=$(grep -c $'\r$' "$dir/$text")
    [[ $lines == "$crlf" ]] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q "MIT" "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
grep -q "version $version" "$dir/README.txt" || fail "README.txt does not name version $version"
grep -qi "no driver is needed" "$dir/README.txt" || fail "README.txt does not say that no driver is needed"

if ((window)); then
    grep -q "velquor.exe" "$dir/README.txt" || fail "README.txt does not say how to start velquor.exe"
    grep -qi "simulate" "$dir/README.txt" || fail "README.txt does not tell of the simulated board"
fi

# Run from the unpacked folder, as a user would: nothing beside the folder
# is needed.
source_dir=$PWD
cd "$dir" || exit 1
out=$(wine velquor-cli.exe --version)
code=$?
[[ $code == 0 && $out == "velquor-cli $version" ]] || fail "--version gave '$out' (exit $code)"
out=$(wine velquor-cli.exe --simulate i2c --hex "A50h M00h A51h R3")
code=$?
[[ $code == 0 && $out == $'48\n65\n6C' ]] || fail "a simulated I2C read gave '$out' (exit $code)"

# The window, driven as a user would, on an X server and in a Wine prefix
# of its own.
if ((window)); then
    /usr/bin/python3 "$source_dir/tests/windows/window_under_wine.py" "$dir" || fail "the window under Wine"
fi

if ((failures)); then
    echo "$failures check(s) of $zip failed" >&2
    exit 1
fi
echo "$zip: unpacks and runs under Wine"
