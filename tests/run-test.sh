#!/bin/bash
# Runs one test binary with a home and XDG folders of its own, a fresh current folder and a
# pinned locale, time zone and Qt platform. The tests keep their tasks and settings in
# temporary folders, under TEMPOLY_TEST_TMP; it is all removed afterwards.
#   run-test.sh [--x-server] TEST-BINARY [ARGUMENTS...]
# With --x-server the test gets an X server of its own (Xvfb, 1280 x 1024), which ends with it;
# without, it sees no display at all.
set -u
x_server=false
if [ "${1-}" = --x-server ]; then
    x_server=true
    shift
fi
bin=$1
shift
tmp=$(mktemp -d /tmp/tempoly-test.XXXXXX)
xvfb=
finish() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    chmod -R u+rwX "$tmp" 2>/dev/null
    rm -rf "$tmp"
}
trap finish EXIT

# Whether no X server holds display number n. XWayland under mutter or weston may hold one
# through its abstract socket alone, with no lock file.
display_free() {
    [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ] \
        && ! grep -q " @/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Starts Xvfb on a free display number and sets DISPLAY and XAUTHORITY for it. Tests started at
# once may pick the same number: the lock file lets one server have it, and the other tries the
# next. Xvfb says on its -displayfd that it takes clients.
start_x_server() {
    command -v Xvfb >/dev/null || return 1
    local cookie n attempt
    cookie=$(mcookie 2>/dev/null || od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY="$tmp/Xauthority"
    mkfifo "$tmp/x-ready"
    n=$((100 + RANDOM % 800))
    for attempt in $(seq 50); do
        n=$((100 + (n - 99) % 800))
        display_free "$n" || continue
        : >"$XAUTHORITY"
        xauth -q -f "$XAUTHORITY" add ":$n" . "$cookie" 2>/dev/null || return 1
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
            -displayfd 3 3>"$tmp/x-ready" >"$tmp/xvfb.log" 2>&1 &
        xvfb=$!
        local ready=
        read -r -t 30 ready <"$tmp/x-ready"
        if [ "$ready" = "$n" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
        xvfb=
    done
    return 1
}

mkdir -p "$tmp/home/.local/share" "$tmp/home/.config" "$tmp/work"
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_DATA_DIRS=/usr/local/share:/usr/share
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export TEMPOLY_TEST_TMP="$tmp"
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
if $x_server && ! start_x_server; then
    echo "run-test.sh: no X server could be started; the tests that need one skip" >&2
    unset DISPLAY XAUTHORITY
fi
cd "$tmp/work"
"$bin" "$@" 2>&1 | tee "$tmp/output"
status=${PIPESTATUS[0]}
# A test that skipped something (QSKIP: no display, a tool missing) did not show that it works:
# CTest reports it as skipped (SKIP_REGULAR_EXPRESSION), never as passed. A failure stays one.
if [ "$status" -eq 0 ] && grep -q '^SKIP ' "$tmp/output"; then
    echo "run-test.sh: some of this test skipped"
fi
exit "$status"
