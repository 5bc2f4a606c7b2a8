#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks when needed, runs them all and prints one table: every figure beside its
# reference from the same run, as a ratio, with its goal.
#   bench/run.sh [build folder]     (default build/bench; -DTEMPOLY_BUILD_BENCH=ON)
# Environment: RUNS (start-up repetitions, default 20), EDITOR_LINES (the editor's task sizes,
# default "1000 10000 100000").
# The window programs run under a virtual X display of their own (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${RUNS:-20}
editorLines=${EDITOR_LINES:-1000 10000 100000}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMPOLY_BUILD_BENCH=ON \
        -DTEMPOLY_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tempoly bench_stub bench_bareqt bench_drive bench_files \
    bench_editor bench_hurry >/dev/null

tempoly=$build/app/tempoly
programs=(--tempoly "$tempoly" --bare "$build/bench/bench_bareqt" --stub "$build/bench/bench_stub")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

onDisplay() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
}

echo "Tempoly benchmarks, $(date -u +%Y-%m-%d), $(nproc) CPUs: $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| Figure | Tempoly | Reference | Ratio | Goal |"
echo "|---|---|---|---|---|"
onDisplay "$build/bench/bench_drive" startup "${programs[@]}" --runs "$runs"
onDisplay "$build/bench/bench_drive" schedule "${programs[@]}" 2>"$tmp/schedule.txt"
onDisplay "$build/bench/bench_drive" idle "${programs[@]}"
onDisplay "$build/bench/bench_drive" editor-memory "${programs[@]}"
"$build/bench/bench_files" --benchmark_min_time=0.2 2>/dev/null | grep '^|'
# The editor keeps its tasks beside its executable: a folder of its own.
mkdir -p "$tmp/program"
cp "$build/bench/bench_editor" "$tmp/program/"
(cd "$tmp" && HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
    QT_QPA_PLATFORM=offscreen "$tmp/program/bench_editor" $editorLines 2>/dev/null)
cp "$build/bench/bench_hurry" "$tmp/program/"
stub=$(realpath "$build/bench/bench_stub")
(cd "$tmp" && HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
    XDG_STATE_HOME="$tmp/state" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="tempoly.run.info=false" \
    "$tmp/program/bench_hurry" "$stub" 2>"$tmp/hurry.txt")
echo
echo "Schedule: $(cat "$tmp/schedule.txt")"
echo "Editor run: $(cat "$tmp/hurry.txt")"
cat <<'EOF'

What holds back the goals these runs have missed (bench/README.md has the measurements):
- Editor memory against the bare window: that window shows no text and maps no font. The editor's
  extra is nearly all file pages shared with other programs (the CJK font file, of which the
  kernel maps 64 KiB around every glyph read, and more of Qt's libraries); compare the row
  against a bare window with a line of text, and the anonymous RSS.
- 1M lines against 100k costing more than 11× (the files): the smaller files and buffers stay in
  the CPU's caches and the larger do not; wc -l pays the same, hidden by its process start.
- Start-up and schedule figures hang on being woken in time: on a machine busy with other work,
  single wake-ups wait for a CPU (load average before and after is printed).
EOF
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
