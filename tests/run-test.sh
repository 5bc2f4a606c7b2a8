#!/bin/bash
# Runs one test binary with a home and XDG folders of its own, a fresh current folder and a
# pinned locale, time zone and Qt platform. The tests keep their tasks and settings in
# temporary folders, under TEMPOLY_TEST_TMP; it is all removed afterwards.
set -u
bin=$1
shift
tmp=$(mktemp -d /tmp/tempoly-test.XXXXXX)
trap 'chmod -R u+rwX "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home/.local/share" "$tmp/home/.config" "$tmp/work"
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_DATA_DIRS=/usr/local/share:/usr/share
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export TEMPOLY_TEST_TMP="$tmp"
cd "$tmp/work"
"$bin" "$@" 2>&1 | tee "$tmp/output"
status=${PIPESTATUS[0]}
# A test that skipped something (QSKIP: no display, a tool missing) did not show that it works:
# CTest reports it as skipped (SKIP_REGULAR_EXPRESSION), never as passed. A failure stays one.
if [ "$status" -eq 0 ] && grep -q '^SKIP ' "$tmp/output"; then
    echo "run-test.sh: some of this test skipped"
fi
exit "$status"
