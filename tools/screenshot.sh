#!/bin/bash
# Takes a screenshot of the editor on the example tasks, as a user sees it under a window
# manager: tools/screenshot.sh [build folder] [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
out=${2:-docs/editor.png}
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT

mkdir -p "$tmp/program" "$tmp/home" "$(dirname "$out")"
cp "$build/app/tempoly" "$tmp/program/"
cp examples/*.lst "$tmp/program/"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 760x540x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
# Windows mapped while openbox takes over the screen can stay unmapped.
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
HOME=$tmp/home XDG_DATA_HOME=$tmp/home/share XDG_CONFIG_HOME=$tmp/home/config \
    "$tmp/program/tempoly" >/dev/null 2>&1 &
xdotool search --sync --name "Tempoly v1.22" >/dev/null
sleep 1
xdotool mousemove 330 330
sleep 0.3
import -window root -crop 519x363+207+140 "$out"
echo "wrote $out"
