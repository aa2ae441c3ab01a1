#!/usr/bin/env bash
# Builds the .debs (./scripts/package.sh) and checks them:
# - it holds exactly the files an installation should, and its desktop
#   entry, AppStream metadata and manual pages pass their validators;
# - its dependencies were computed from the shared libraries, and it
#   carries the maintainer scripts that reload the udev rules;
# - its copyright file is DEP-5 with the MIT licence (the text of LICENSE),
#   and the AppStream metadata names MIT too;
# - lintian reports no errors;
# - as root, and only when no velquor package or /usr/bin/velquor is there
#   already: it installs with apt-get, velquor --version runs from /usr/bin,
#   and apt-get remove takes it away again. Whatever happens, a package
#   installed here is purged before the script ends.
# - python3-velquor, when built: exactly its files, Depends on the
#   interpreter's ABI and hidapi, lintian clean, and installed beside
#   velquor the distribution's python3 imports velquor and runs the
#   simulated board.
set -uo pipefail
cd "$(dirname "$0")/.."

packages=$(./scripts/package.sh) || { echo "test-package: the package build failed" >&2; exit 1; }
deb=$(tail -n 1 <<<"$packages")
python_deb=$(grep '/python3-velquor_[^/]*\.deb$' <<<"$packages" || true)
build=build/package
expected=$build/packaging/installed-files.txt
python_expected=$build/packaging/python3-velquor-files.txt
checks=tests/packaging
failures=()
failed() { failures+=("$1"); echo "FAIL: $1" >&2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velquor-package.XXXXXX")
installed_here=0
cleanup() {
    if ((installed_here)); then
        echo "Removing the test installation of velquor"
        env DEBIAN_FRONTEND=noninteractive dpkg --purge python3-velquor velquor >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "=== Package $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "=== Contents"
dpkg-deb -x "$deb" "$work/root" || failed "dpkg-deb cannot unpack $deb"
"$checks/check_installed_tree.sh" "$work/root" "$expected" || failed "the package's files"
desktop=$(grep '/share/applications/.*\.desktop$' "$expected")
desktop-file-validate "$work/root$desktop" >"$work/desktop.log" 2>&1
if [[ -s $work/desktop.log ]]; then
    cat "$work/desktop.log" >&2
    failed "desktop-file-validate"
fi
appstreamcli validate-tree --no-net "$work/root/usr" || failed "appstreamcli validate-tree"
"$checks/check_man_pages.sh" "$work/root" "$expected" || failed "the manual pages"

echo "=== Licence"
# The copyright file is machine-readable (DEP-5): the whole of Velquor under
# MIT, with the licence's text in a paragraph of its own, the same text as
# LICENSE; the AppStream metadata names the same licence.
copyright=$work/root/usr/share/doc/velquor/copyright
/usr/bin/python3 - "$copyright" LICENSE <<'PY' || failed "the copyright file"
import re
import sys
from email.parser import Parser

text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [Parser().parsestr(p) for p in re.split(r"\n\s*\n", text.strip())]
header = paragraphs[0]
assert header["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", header["Format"]
files = {p["Files"].strip(): p for p in paragraphs if p["Files"]}
assert files["*"]["License"].strip() == "MIT", files["*"]["License"]
assert "The Velquor developers" in files["*"]["Copyright"]
standalone = [p for p in paragraphs[1:] if not p["Files"] and p["License"]]
mit = [p for p in standalone if p["License"].splitlines()[0].strip() == "MIT"]
assert len(mit) == 1, "no stand-alone MIT paragraph"
body = [line.strip() for line in mit[0]["License"].splitlines()[1:]]
body = " ".join(line for line in body if line != ".").split()
licence = open(sys.argv[2], encoding="utf-8").read().split("\n")
licence = " ".join(l for l in licence if not l.startswith(("MIT License", "Copyright"))).split()
assert body == licence, "the MIT text differs from LICENSE"
PY
metainfo=$(grep '/share/metainfo/' "$expected")
grep -q '<project_license>MIT</project_license>' "$work/root$metainfo" ||
    failed "the AppStream metadata does not name the MIT licence"

echo "=== Control"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libhidapi-hidraw0 libc6; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || failed "Depends lacks $library"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './postinst' || failed "no postinst"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './postrm' || failed "no postrm"
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
    grep -q 'udevadm control --reload-rules' "$work/control/$script" 2>/dev/null ||
        failed "$script does not reload the udev rules"
done

echo "=== lintian"
lintian --fail-on error --info "$deb" || failed "lintian reports errors"

if [[ -n $python_deb ]]; then
    echo "=== Package $python_deb"
    dpkg-deb --info "$python_deb" | sed -n '/Package:/,$p'
    dpkg-deb -x "$python_deb" "$work/python-root" || failed "dpkg-deb cannot unpack $python_deb"
    installed=$(cd "$work/python-root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
    wanted=$(LC_ALL=C sort "$python_expected")
    [[ $installed == "$wanted" ]] ||
        failed "python3-velquor's files: $(diff <(echo "$wanted") <(echo "$installed") | grep '^[<>]' | tr '\n' ' ')"
    while read -r path; do
        [[ -s $work/python-root$path ]] || failed "python3-velquor: $path is empty or missing"
    done <<<"$wanted"
    python_depends=$(dpkg-deb --field "$python_deb" Depends)
    echo "Depends: $python_depends"
    abi=$(/usr/bin/python3 -c 'import sys; print("%d.%d %d.%d" % (sys.version_info[:2] + (sys.version_info[0], sys.version_info[1] + 1)))')
    for dependency in "python3 (>= ${abi% *})" "python3 (<< ${abi#* })" libhidapi-hidraw0 libc6; do
        grep -qF "$dependency" <<<"$python_depends" || failed "python3-velquor Depends lacks $dependency"
    done
    echo "=== lintian python3-velquor"
    lintian --fail-on error --info "$python_deb" || failed "lintian reports errors in python3-velquor"
fi

echo "=== Installing with apt-get"
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: installing needs root (CI runs as root on a disposable machine)"
elif dpkg-query -W -f='${db:Status-Abbrev}' velquor 2>/dev/null | grep -q '^[ih]'; then
    echo "skipped: a velquor package is installed on this machine already; it is left alone"
elif [[ -e /usr/bin/velquor ]]; then
    echo "skipped: /usr/bin/velquor exists and belongs to no velquor package; it is left alone"
else
    apt_get() {
        env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
    }
    installed_here=1
    to_install=("$(realpath "$deb")")
    [[ -z $python_deb ]] || to_install+=("$(realpath "$python_deb")")
    if apt_get install --no-install-recommends "${to_install[@]}"; then
        if [[ -n $python_deb ]]; then
            (cd / && env -u PYTHONPATH /usr/bin/python3 -c '
import velquor
assert velquor.__file__.startswith("/usr/lib/python3/dist-packages/"), velquor.__file__
with velquor.Board(simulate=True) as board:
    assert board.i2c.transfer("A50 M00 A51 R5") == b"Hello"
') || failed "the installed python3-velquor does not run"
            apt_get remove python3-velquor || failed "apt-get remove python3-velquor"
            [[ ! -e /usr/lib/python3/dist-packages/velquor ]] || failed "apt-get remove left the velquor module"
        fi
        version=$(/usr/bin/velquor --version 2>&1)
        [[ $version == "Velquor 1.0" ]] || failed "/usr/bin/velquor --version says: $version"
        version=$(/usr/bin/velquor-cli --version 2>&1)
        [[ $version == "velquor-cli 1.0" ]] || failed "/usr/bin/velquor-cli --version says: $version"
        while read -r path; do
            [[ -f $path ]] || failed "the installed package lacks $path"
        done <"$expected"
        if apt_get remove velquor; then
            [[ ! -e /usr/bin/velquor ]] || failed "apt-get remove left /usr/bin/velquor"
            dpkg-query -W -f='${db:Status-Abbrev}' velquor 2>/dev/null | grep -q '^ii' &&
                failed "velquor is still installed after apt-get remove"
            leftovers=()
            while read -r path; do
                [[ -e $path ]] && leftovers+=("$path")
            done <"$expected"
            ((${#leftovers[@]} == 0)) || failed "apt-get remove left ${leftovers[*]}"
        else
            failed "apt-get remove velquor"
        fi
    else
        failed "apt-get install $deb"
    fi
fi

if ((${#failures[@]})); then
    echo "test-package: ${#failures[@]} check(s) failed: ${failures[*]}" >&2
    exit 1
fi
echo "test-package: ok"
