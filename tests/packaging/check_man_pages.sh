#!/usr/bin/env bash
# Renders every manual page of an installed tree with man, as a user would
# read it, and fails on any warning groff (of every kind) or man gives, or on
# a page that lacks its name line or one of the main sections, or whose SEE
# ALSO leaves out another installed program's page.
# Usage: check_man_pages.sh ROOT EXPECTED-FILES
set -uo pipefail
root=${1:?usage: $0 ROOT EXPECTED-FILES}
expected=${2:?usage: $0 ROOT EXPECTED-FILES}
failures=0
pages=$(grep '/share/man/man[1-9]/[^/]*\.[1-9]\.gz$' "$expected")
[[ -n $pages ]] || { echo "FAIL: no manual pages in $expected" >&2; exit 1; }

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
export MANWIDTH=80 LC_ALL=C.UTF-8
unset MAN_KEEP_FORMATTING MANPAGER PAGER
while read -r page; do
    name=$(basename "$page")
    name=${name%.*.gz}
    if ! man --warnings=w -E UTF-8 -l "$root$page" >"$out" 2>"$err"; then
        echo "FAIL: man -l $page failed: $(cat "$err")" >&2
        failures=$((failures + 1))
        continue
    fi
    if [[ -s $err ]]; then
        echo "FAIL: man -l $page warns:" >&2
        cat "$err" >&2
        failures=$((failures + 1))
    fi
    # Without formatting: headings and the name line as plain text.
    text=$(col -b <"$out")
    for heading in NAME SYNOPSIS DESCRIPTION; do
        grep -qx "$heading" <<<"$text" || {
            echo "FAIL: $page has no $heading section" >&2
            failures=$((failures + 1))
        }
    done
    # Each page points to the pages of the other installed programs.
    see_also=$(sed -n '/^SEE ALSO$/,/^[A-Z]/p' <<<"$text")
    while read -r other; do
        other=$(basename "$other")
        other=${other%.*.gz}
        [[ $other == "$name" ]] && continue
        grep -qF "$other(1)" <<<"$see_also" || {
            echo "FAIL: $page's SEE ALSO does not name $other(1)" >&2
            failures=$((failures + 1))
        }
    done <<<"$pages"
    grep -qE "^ +$name - " <<<"$text" || {
        echo "FAIL: $page's name line does not name $name" >&2
        failures=$((failures + 1))
    }
done <<<"$pages"

if ((failures)); then exit 1; fi
echo "ok: $(wc -l <<<"$pages") manual page(s) render without warnings"
