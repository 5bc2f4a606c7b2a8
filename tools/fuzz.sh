#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the fuzz targets for as long as asked and keeps what they find.
#   tools/fuzz.sh [SECONDS [TARGET...]]
# SECONDS is each target's run time (default 600); TARGET is taskfile, delay, inifile or keyfile
# (default all four, one after another). New inputs are kept in the build tree's corpus folder
# of each target (build/fuzz/tests/fuzz/corpus/NAME), which later runs, CTest's included, start from;
# the seed corpus in tests/fuzz/corpus stays as it is. A failing input is written to
# build/fuzz/tests/fuzz/artifacts/ and ends the run with an error. FUZZ_BUILD_DIR chooses
# another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(taskfile delay inifile keyfile)

build=${FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

declare -A max_len=([taskfile]=8192 [delay]=64 [inifile]=8192 [keyfile]=8192)
dir=$build/tests/fuzz
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for name in "${targets[@]}"; do
    mkdir -p "$dir/corpus/$name" "$dir/artifacts"
    log=$dir/$name.log
    echo "fuzz_$name: ${seconds}s, log in $log"
    status=0
    "$dir/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=10 \
        -rss_limit_mb=1024 -malloc_limit_mb=64 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/$name-" \
        "$dir/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+ +DONE|^stat::number_of_executed_units' "$log" || true
    echo "corpus: $(ls "$dir/corpus/$name" | wc -l) files"
    if [ "$status" -ne 0 ]; then
        grep -E 'broken:|ERROR|runtime error|SUMMARY' "$log" || true
        echo "fuzz_$name failed ($status); see $log" >&2
        exit "$status"
    fi
done
