#!/bin/bash
# Checks that every C++ source follows .clang-format; prints the files that do not.
#   tools/format-check.sh          check
#   tools/format-check.sh --fix    reformat them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi
# A few files to each clang-format, on every CPU at once.
mapfile -t bad < <(printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 8 sh -c '
    for file; do
        clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
    done' sh | sort)
if [ ${#bad[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (tools/format-check.sh --fix mends them):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "All ${#sources[@]} sources are formatted."
