#!/usr/bin/env bash
# Checks the Windows zip of velquor-cli as a user gets it: it unpacks into a
# folder of its own holding the program, README.txt and LICENSE.txt (text
# with CR LF line ends), and the program runs from there under Wine.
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

folder=velquor-cli-$version-windows-x64
[[ $(basename "$zip") == "$folder.zip" ]] || fail "the zip is named $(basename "$zip"), not $folder.zip"

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/velquor-zip.XXXXXX")
trap 'rm -rf "$unpacked"; declare -F velquor_stop_wine >/dev/null && velquor_stop_wine' EXIT
unzip -q "$zip" -d "$unpacked" || { echo "FAIL: $zip does not unpack" >&2; exit 1; }

contents=$(cd "$unpacked" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/velquor-cli.exe")
[[ $contents == "$wanted" ]] || fail "the zip holds"$'\n'"$contents"$'\n'"instead of"$'\n'"$wanted"

dir=$unpacked/$folder
for text in README.txt LICENSE.txt; do
    [[ -s $dir/$text ]] || { fail "$text is missing or empty"; continue; }
    lines=$(wc -l < "$dir/$text")
    crlf=$(grep -c $'\r$' "$dir/$text")
    [[ $lines == "$crlf" ]] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q "MIT" "$dir/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
grep -q "version $version" "$dir/README.txt" || fail "README.txt does not name version $version"
grep -qi "no driver is needed" "$dir/README.txt" || fail "README.txt does not say that no driver is needed"

# Run from the unpacked folder, as a user would: nothing beside the program
# is needed (no MinGW runtime DLLs).
cd "$dir" || exit 1
out=$(wine velquor-cli.exe --version)
code=$?
[[ $code == 0 && $out == "velquor-cli $version" ]] || fail "--version gave '$out' (exit $code)"
out=$(wine velquor-cli.exe --simulate i2c --hex "A50h M00h A51h R3")
code=$?
[[ $code == 0 && $out == $'48\n65\n6C' ]] || fail "a simulated I2C read gave '$out' (exit $code)"

if ((failures)); then
    echo "$failures check(s) of $zip failed" >&2
    exit 1
fi
echo "$zip: unpacks and runs under Wine"
