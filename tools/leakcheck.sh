#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the built program under valgrind's memcheck twice, each in a fresh program folder with a
# home of its own: a command-line run of a task file, and an editor session that starts its last
# task by itself and ends after it. Launches go to stubs that only note them. Reports every memory
# error, and every leak whose allocation passes through our own code; leaks that lie wholly in
# the system's libraries (Qt, fontconfig, D-Bus keep some memory until exit) are counted apart.
#   tools/leakcheck.sh [BUILD_DIR]     (default build/default; built first when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=${1:-build/default}
if [ ! -x "$build/app/tempoly" ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target tempoly
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

tmp=$(mktemp -d /tmp/tempoly-leakcheck.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

status=0
# name, argument ("" for the editor), settings
session() {
    local name=$1 argument=$2 settings=$3
    local dir=$tmp/$name
    mkdir -p "$dir/program" "$dir/home" "$dir/stubs" "$dir/work"
    cp "$build/app/tempoly" "$dir/program/"
    for stub in xdg-open x-www-browser sensible-browser; do
        printf '#!/bin/sh\necho "$1" >>"%s/launched"\n' "$dir" >"$dir/stubs/$stub"
        chmod +x "$dir/stubs/$stub"
    done
    printf '0\r\nmailto:someone@example.com\r\n1\r\nhttp://example.com/\r\n0\r\nnotes.txt\r\n' \
        >"$dir/program/daily.lst"
    printf '%s' "$settings" >"$dir/program/Tempoly.ini"
    local log=$dir/memcheck.log
    local args=()
    [ -n "$argument" ] && args=("$dir/program/$argument")
    (
        cd "$dir/work"
        HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share XDG_CONFIG_HOME=$dir/home/.config \
            PATH=$dir/stubs:/usr/bin:/bin QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
            timeout 600 valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --num-callers=40 --log-file="$log" "$dir/program/tempoly" "${args[@]}"
    ) || { echo "$name: the program ended with status $?" >&2; status=1; }

    local errors ours theirs
    errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -1)
    # A leak record is a block of lines; it is ours when one of its frames is in our sources.
    read -r ours theirs < <(awk -v src="$source_dir/" '
        /(definitely|indirectly|possibly) lost in loss record/ { inrec = 1; mine = 0; next }
        inrec && index($0, src) { mine = 1 }
        inrec && /^==[0-9]+== $/ { if (mine) o++; else t++; inrec = 0 }
        END { print o + 0, t + 0 }' "$log")
    local summary
    summary=$(grep -E 'definitely lost:|indirectly lost:|possibly lost:' "$log" | sed 's/^==[0-9]*== *//' | tr -s ' ' | paste -sd ';' -)
    local launched=0
    [ -f "$dir/launched" ] && launched=$(wc -l <"$dir/launched")
    [ "$launched" = 3 ] || { echo "$name: $launched of 3 items launched" >&2; status=1; }
    echo "$name: $launched items launched, $errors memory errors; leak records through our code: $ours, in system libraries only: $theirs ($summary)"
    if [ "${errors:-1}" != 0 ] || [ "$ours" != 0 ]; then
        status=1
        cp "$log" "$tmp/../tempoly-leakcheck-$name.log"
        echo "$name: details in /tmp/tempoly-leakcheck-$name.log" >&2
    fi
}

session commandline daily.lst "[Set]
Disp=1
"
session editor "" "[Set]
Min=0
Close=1
OnTime=1
Time=0
Last=daily
"
exit $status
