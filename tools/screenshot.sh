#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the editor on the example tasks, as a user sees it under a window
# manager, at a scale of 1 or 2 (QT_SCALE_FACTOR, as a 192-dpi screen gives):
#   tools/screenshot.sh [build folder] [output.png] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
out=${2:-docs/editor.png}
scale=${3:-1}
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT

mkdir -p "$tmp/program" "$tmp/home" "$(dirname "$out")"
cp "$build/app/tempoly" "$tmp/program/"
cp examples/*.lst "$tmp/program/"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 $((760 * scale))x$((540 * scale))x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
# Windows mapped while openbox takes over the screen can stay unmapped.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
HOME=$tmp/home XDG_DATA_HOME=$tmp/home/share XDG_CONFIG_HOME=$tmp/home/config \
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$tmp/program/tempoly" >/dev/null 2>&1 &
window=$(xdotool search --sync --name "Tempoly v1.22" | head -1)
sleep 1
xdotool mousemove $((330 * scale)) $((330 * scale))
sleep 0.3
# The window with its frame, which the window manager draws at its own size.
read -r x y width height < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x, y, w, h}')
IFS=', ' read -r left right top bottom < <(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed 's/.*= //')
import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" "$out"
echo "wrote $out"
