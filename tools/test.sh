#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the sources' format, then builds Tempoly and runs the whole test suite three ways: the
# normal build (GCC); the same suite built by clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, halting on the first error; and a short run of
# every fuzz target (clang's libFuzzer). Each test that opens real windows starts a virtual display
# and a session bus of its own (run-test.sh), so all of them run at once. The fuzz targets run for
# a fixed time whatever else runs, so they run beside the sanitized suite. Prints how long each
# stage took. Without clang++ the sanitized suite is built by GCC and the fuzz targets are left out.
#
# A stage that fails does not stop the stages that do not need it (a format error still builds
# and tests; a failed build skips its own suite alone); the script then ends with status 1 and
# names every stage that failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# This command installs every tool the tests use and can start their displays: a test that
# finds one missing fails here, where run by hand it would skip.
export TEMPOLY_TEST_STRICT=1

failed=()

# Runs one stage's command and prints its time. Answers the command's status, and notes the
# stage as failed when it is not 0.
stage() {
    local name=$1
    shift
    local start=$SECONDS status=0
    echo "== $name"
    "$@" || status=$?
    if [ "$status" -eq 0 ]; then
        echo "== $name: $((SECONDS - start)) s"
    else
        echo "== $name: FAILED with status $status after $((SECONDS - start)) s"
        failed+=("$name")
    fi
    return "$status"
}

# Runs a command with its standard output thrown away.
quietly() {
    "$@" >/dev/null
}

# Configures and builds one preset; fails when either step does.
build() {
    local preset=$1
    shift
    stage "configure $preset" quietly cmake --preset "$preset" "$@" \
        && stage "build $preset" cmake --build --preset "$preset"
}

stage "format" tools/format-check.sh || true

if build default; then
    stage "test default" ctest --preset default -j"$(nproc)" || true
fi

if command -v clang++ >/dev/null; then
    build asan && asan=true || asan=false
    fuzz=
    if build fuzz; then
        fuzz_log=$(mktemp /tmp/tempoly-fuzz.XXXXXX)
        trap 'rm -f "$fuzz_log"' EXIT
        # In the background the stage's note of a failure stays in its subshell: the status that
        # wait answers carries it back.
        stage "test fuzz" ctest --preset fuzz -j3 >"$fuzz_log" 2>&1 &
        fuzz=$!
    fi
    if $asan; then
        stage "test asan" ctest --preset asan -j"$(nproc)" || true
    fi
    if [ -n "$fuzz" ]; then
        wait "$fuzz" || failed+=("test fuzz")
        cat "$fuzz_log"
    fi
else
    if build asan -DCMAKE_CXX_COMPILER=g++; then
        stage "test asan" ctest --preset asan -j"$(nproc)" || true
    fi
    echo "== fuzz: no clang++, skipped"
fi

if [ ${#failed[@]} -gt 0 ]; then
    printf -v list '%s, ' "${failed[@]}"
    echo "== FAILED after $SECONDS s: ${list%, }"
    exit 1
fi
echo "== all tests passed in $SECONDS s"
