#!/usr/bin/env bash
# Formats the C and C++ sources tracked by git with clang-format and the
# repository's .clang-format.
#
# Usage: scripts/format.sh            format every tracked source in place
#        scripts/format.sh --check    change nothing; list the files that
#                                     differ from the style (exit code 1 when
#                                     any does)
#        scripts/format.sh [--check] FILE...   only these files
#
# The refused example trees of the include check (tests/layering/forbidden)
# are left as they are. CLANG_FORMAT names another clang-format binary.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "format: $clang_format not found (Debian package clang-format)" >&2
  exit 2
fi

if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | grep -v '^tests/layering/forbidden/')
fi

if [[ $check -eq 0 ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 "$clang_format" -i --style=file
  exit 0
fi

differ=0
for file in "${files[@]}"; do
  if ! "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    differ=1
  fi
done
exit $differ
