#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test binary in an environment of its own: a home and every XDG folder below a
# temporary folder, a fresh current folder, a pinned locale, time zone and Qt platform, and no
# session of the caller's (display, session bus, desktop, browser). The tests keep their tasks and
# settings in temporary folders, under TEMPOLY_TEST_TMP; it is all removed afterwards.
#   run-test.sh [--x-server] TEST-BINARY [ARGUMENTS...]
# With --x-server the test gets an X server (Xvfb, 1280 x 1024) and a session bus of its own,
# which end with it; without, it sees no display and no bus at all.
# With TEMPOLY_TEST_STRICT set (the README's test command), an X server that cannot be started
# fails the test; otherwise the tests that need one skip.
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
bus=
finish() {
    local pid
    for pid in $bus $xvfb; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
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

# Starts a session bus for the test alone, as a desktop session has one, and sets
# DBUS_SESSION_BUS_ADDRESS for it. Without it, the first Qt or GLib program on the X server would
# autolaunch one (dbus-x11), with the AT-SPI bus, and both would outlive the test.
start_session_bus() {
    command -v dbus-daemon >/dev/null || return 1
    mkfifo "$tmp/bus-ready"
    dbus-daemon --session --nofork --address="unix:path=$tmp/bus" --print-address=3 \
        3>"$tmp/bus-ready" >"$tmp/bus.log" 2>&1 &
    bus=$!
    local address=
    read -r -t 30 address <"$tmp/bus-ready"
    [ -n "$address" ] || return 1
    export DBUS_SESSION_BUS_ADDRESS="$address"
}

# Nothing of the caller's environment reaches the test but the search path, the user's name, the
# sanitizers' options and the variables of the test's own (TEMPOLY_*): the program and the tests
# read XDG_*, QT_*, BROWSER, DISPLAY, the session bus and the desktop's name, and with the
# developer's values they would read or write the developer's own files and session.
for name in $(compgen -e); do
    case $name in
    PATH | USER | LOGNAME | ASAN_OPTIONS | LSAN_OPTIONS | UBSAN_OPTIONS | TEMPOLY_*) ;;
    *) unset "$name" ;;
    esac
done
mkdir -p "$tmp/home/.local/share" "$tmp/home/.local/state" "$tmp/home/.config" \
    "$tmp/home/.cache" "$tmp/runtime" "$tmp/work"
chmod 0700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_STATE_HOME="$tmp/home/.local/state"
export XDG_CACHE_HOME="$tmp/home/.cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export XDG_DATA_DIRS=/usr/local/share:/usr/share
export XDG_CONFIG_DIRS=/etc/xdg
# Nothing listens there: a test that reaches for the session bus without one of its own fails
# to connect rather than reaching the caller's.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-session-bus"
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export TEMPOLY_TEST_TMP="$tmp"
if $x_server; then
    if ! start_x_server || ! start_session_bus; then
        if [ -n "${TEMPOLY_TEST_STRICT-}" ]; then
            echo "run-test.sh: no X server or session bus could be started for $bin" >&2
            exit 1
        fi
        echo "run-test.sh: no X server or session bus could be started; the tests that need" \
            "one skip" >&2
        unset DISPLAY XAUTHORITY
    fi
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
