#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A check by hand of the input method under a virtual display: types "nihao" through IBus
# (libpinyin) at the end of a small task in the editor and saves a screenshot, in which the
# candidate window should open right under the caret. Needs ibus, ibus-libpinyin, xvfb, openbox,
# xdotool, x11-apps and imagemagick. Usage: tools/ibus-check.sh build/default/app/tempoly out.png
set -u
exe=$1; out=$2
d=:$((90 + RANDOM % 50))
work=$(mktemp -d)
Xvfb $d -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=$d
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & obpid=$!
: # ibus has a bus of its own
export GSETTINGS_BACKEND=memory
ibus-daemon -r -d -x >/dev/null 2>&1
for i in $(seq 100); do ibus engine >/dev/null 2>&1 && break; sleep 0.1; done
ibus engine libpinyin; echo "engine: $(ibus engine)"
mkdir -p $work/prog; cp "$exe" $work/prog/tempoly
printf '5\r\n/usr/bin/true\r\n0\r\n/usr/bin/false\r\n10\r\nhttp://www.example.org/\r\n' > $work/prog/demo.lst
QT_IM_MODULE=ibus $work/prog/tempoly >/dev/null 2>&1 & tpid=$!
for i in $(seq 100); do w=$(xdotool search --onlyvisible --pid $tpid 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.1; done
sleep 1
xdotool windowactivate --sync $w 2>/dev/null
memo=$(xdotool search --onlyvisible --pid $tpid 2>/dev/null)
# Click into the editor near its middle, go to the end of the text.
eval "$(xdotool getwindowgeometry --shell $w)"
xdotool mousemove $((X + 120)) $((Y + 120)) click 1
sleep 0.5
xdotool key ctrl+End
sleep 0.3
xdotool type --delay 150 nihao
sleep 1.5
xwd -root -silent | convert xwd:- "$out"
echo "window at $X,$Y ${WIDTH}x$HEIGHT"
xdotool search --onlyvisible --name . 2>/dev/null | while read id; do echo "$id $(xdotool getwindowname $id 2>/dev/null) $(xdotool getwindowgeometry $id 2>/dev/null | tr '\n' ' ')"; done
kill $tpid; ibus exit 2>/dev/null; kill $obpid $xpid 2>/dev/null
rm -rf $work
