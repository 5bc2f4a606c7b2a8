#!/bin/bash
# Runs one test binary as the program would run: copied into a fresh folder of its own (the
# program's folder is the executable's folder), with a home and XDG folders of its own and a
# pinned locale, time zone and Qt platform. The folder is removed afterwards.
set -u
bin=$1
shift
tmp=$(mktemp -d /tmp/tempoly-test.XXXXXX)
trap 'chmod -R u+rwX "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/program" "$tmp/home/.local/share" "$tmp/home/.config" "$tmp/work"
cp "$bin" "$tmp/program/"
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_DATA_DIRS=/usr/local/share:/usr/share
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export TEMPOLY_TEST_TMP="$tmp"
cd "$tmp/work"
"$tmp/program/$(basename "$bin")" "$@"
