#!/bin/sh
# Installs the Python component of a build tree into an empty prefix and
# imports the package from there alone, away from the source and build trees.
# Usage: install_check.sh CMAKE BUILD_DIR STAGE PYTHON [PRELOAD]
# PRELOAD: a library the interpreter needs loaded first (a sanitizer
# runtime), given to it alone.
set -eu
cmake=$1 build=$2 stage=$3 python=$4 preload=${5:-}
rm -rf "$stage"
"$cmake" --install "$build" --component python --prefix "$stage" >/dev/null
init=$(find "$stage" -path '*/dist-packages/velquor/__init__.py')
[ -n "$init" ] || { echo "no velquor package under $stage" >&2; exit 1; }
site=$(dirname "$(dirname "$init")")
for f in __init__.py _errors.py protocol_velquor.py simulated.py _velquor.pyi py.typed; do
  [ -f "$site/velquor/$f" ] || { echo "missing $f" >&2; exit 1; }
done
cd "$stage"
PYTHONPATH=$site LD_PRELOAD=$preload ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 "$python" -c '
import sys, velquor, serial
assert velquor.__file__.startswith(sys.argv[1]), velquor.__file__
assert velquor._velquor.__file__.startswith(sys.argv[1]), velquor._velquor.__file__
with velquor.Board(simulate=True) as board:
    assert board.i2c.transfer("A50 M00 A51 R5") == b"Hello"
port = serial.serial_for_url("velquor://?simulate=1", timeout=1)
port.write(b"ok")
assert port.read(2) == b"ok"
port.close()
print("installed package imports from", sys.argv[1])
' "$site"
