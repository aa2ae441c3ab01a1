#!/usr/bin/env bash
# Checks an installed tree (a staging folder, or an unpacked package):
# - it holds exactly the files of the list, no more and no fewer;
# - every icon is a PNG of the size its folder names, the scalable one an SVG;
# - the desktop entry starts an installed program and names an installed icon;
# - compressed files are intact.
# Usage: check_installed_tree.sh ROOT EXPECTED-FILES
set -uo pipefail
root=${1:?usage: $0 ROOT EXPECTED-FILES}
expected=${2:?usage: $0 ROOT EXPECTED-FILES}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[[ -d $root ]] || { echo "FAIL: no installed tree at $root" >&2; exit 1; }
[[ -s $expected ]] || { echo "FAIL: no list of expected files at $expected" >&2; exit 1; }

# Files and links; folders come with them.
installed=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
wanted=$(LC_ALL=C sort "$expected")
unexpected=$(LC_ALL=C comm -23 <(echo "$installed") <(echo "$wanted"))
missing=$(LC_ALL=C comm -13 <(echo "$installed") <(echo "$wanted"))
[[ -z $unexpected ]] || fail "installed but not expected:"$'\n'"$unexpected"
[[ -z $missing ]] || fail "expected but not installed:"$'\n'"$missing"

# Every expected file is a regular file, not empty.
while read -r path; do
    [[ -e $root$path ]] || continue
    [[ -f $root$path && ! -L $root$path ]] || fail "$path is not a regular file"
    [[ -s $root$path ]] || fail "$path is empty"
done <<<"$wanted"

# Icons: a PNG whose header gives the size of its folder (NxN).
while read -r path; do
    [[ $path == */icons/hicolor/*/apps/*.png && -f $root$path ]] || continue
    folder=${path%/apps/*}
    folder=${folder##*/}
    signature=$(od -An -tx1 -N8 "$root$path" | tr -d ' \n')
    [[ $signature == 89504e470d0a1a0a ]] || { fail "$path is not a PNG"; continue; }
    width=$(od -An -tu1 -j16 -N4 "$root$path" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    height=$(od -An -tu1 -j20 -N4 "$root$path" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    [[ "${width}x${height}" == "$folder" ]] || fail "$path is ${width}x${height}, its folder says $folder"
done <<<"$wanted"

# The scalable icon: well-formed SVG with a square view box.
while read -r path; do
    [[ $path == */icons/hicolor/scalable/apps/*.svg && -f $root$path ]] || continue
    /usr/bin/python3 - "$root$path" <<'PY' || fail "$path is not a square SVG drawing"
import sys
import xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
assert svg.tag == "{http://www.w3.org/2000/svg}svg", svg.tag
x, y, w, h = (float(v) for v in svg.get("viewBox").split())
assert w == h and w > 0, svg.get("viewBox")
assert len(list(svg.iter())) > 3, "nothing drawn"
PY
done <<<"$wanted"

# Compressed files decompress.
while read -r path; do
    [[ $path == *.gz && -f $root$path ]] || continue
    gzip -t "$root$path" 2>/dev/null || fail "$path is not intact gzip data"
done <<<"$wanted"

# The desktop entry starts an installed program and shows an installed icon.
desktop=$(grep '/share/applications/.*\.desktop$' <<<"$wanted" | head -1)
if [[ -z $desktop ]]; then
    fail "no desktop entry in the list"
elif [[ -f $root$desktop ]]; then
    prefix=${desktop%/share/applications/*}
    exec_line=$(sed -n 's/^Exec=//p' "$root$desktop")
    icon=$(sed -n 's/^Icon=//p' "$root$desktop")
    program=${exec_line%% *}
    [[ $exec_line != *%* ]] || fail "Exec= takes file or URL arguments: $exec_line"
    [[ -n $program && -x $root$prefix/bin/$program ]] || fail "Exec=$exec_line names no installed program in $prefix/bin"
    [[ -n $icon ]] && grep -q "/share/icons/hicolor/.*/apps/$icon\.png$" <<<"$wanted" ||
        fail "Icon=$icon names no installed icon"
fi

if ((failures)); then exit 1; fi
echo "ok: $(wc -l <<<"$wanted") files, as expected"
