#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the interrupt window, the small black bar that a task file opened from
# the file manager runs in, as a user sees it under a window manager:
#   tools/screenshot-interrupt.sh [build folder] [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
out=${2:-docs/interrupt.png}
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT

mkdir -p "$tmp/program" "$tmp/home" "$(dirname "$out")"
cp "$build/app/tempoly" "$tmp/program/"
# One item far enough ahead for the picture; it never comes.
printf '600\r\n/bin/true\r\n' >"$tmp/晨会准备.lst"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 640x200x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
# Windows mapped while openbox takes over the screen can stay unmapped.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
HOME=$tmp/home XDG_DATA_HOME=$tmp/home/share XDG_CONFIG_HOME=$tmp/home/config QT_QPA_PLATFORM=xcb \
    "$tmp/program/tempoly" "$tmp/晨会准备.lst" >/dev/null 2>&1 &
xdotool search --sync --name "正在运行任务" >/dev/null
sleep 1
import -window root -crop 320x48+0+0 "$out"
echo "wrote $out"
