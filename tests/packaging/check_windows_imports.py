#!/usr/bin/python3
"""Checks that an unpacked Windows package runs on a Windows with nothing
else installed, and carries no DLL it does not need: read from the import
tables of every program and DLL in the folder (plugins included), every
imported DLL is either beside the programs or one that Windows itself has
(Wine's own set of system DLLs stands for those; API sets, api-ms-win-* and
ext-ms-win-*, are names Windows' loader maps to its own DLLs), and every DLL
beside the programs is imported by something in the folder.

Usage: check_windows_imports.py FOLDER
"""

import os
import subprocess
import sys

OBJDUMP = "x86_64-w64-mingw32-objdump"
SYSTEM_DLLS = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
API_SETS = ("api-ms-win-", "ext-ms-win-")


def imports(path):
    out = subprocess.run([OBJDUMP, "-p", path], capture_output=True, check=True, text=True).stdout
    return [line.split("DLL Name:", 1)[1].strip() for line in out.splitlines() if "DLL Name:" in line]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_windows_imports.py FOLDER")
    folder = sys.argv[1]
    system = {name.lower() for name in os.listdir(SYSTEM_DLLS)}
    beside = {name.lower(): name for name in os.listdir(folder) if name.lower().endswith(".dll")}
    modules = []
    for root, _, files in os.walk(folder):
        modules += [os.path.join(root, f) for f in files if f.lower().endswith((".exe", ".dll"))]

    problems = []
    needed = set()
    for module in sorted(modules):
        name = os.path.relpath(module, folder)
        for dll in imports(module):
            lower = dll.lower()
            if lower in beside:
                if lower != os.path.basename(module).lower():
                    needed.add(lower)
            elif lower not in system and not lower.startswith(API_SETS):
                problems.append("%s imports %s, which is neither in the folder nor part of Windows" % (name, dll))
    for lower, dll in sorted(beside.items()):
        if lower not in needed:
            problems.append("%s is in the folder but nothing imports it" % dll)
    if not any(m.lower().endswith(".exe") for m in modules):
        problems.append("no program in the folder")

    for p in problems:
        print("FAIL: " + p, file=sys.stderr)
    if problems:
        sys.exit(1)
    print("%d programs and DLLs: every import is in the folder or part of Windows; every DLL is used" % len(modules))


if __name__ == "__main__":
    main()
