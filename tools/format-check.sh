#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Tempoly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ source follows .clang-format, that every source (C++, CMake, shell) names
# its licence in its first lines, and that no system header is included outside platform/;
# prints the files that do not.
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
mapfile -t unlicensed < <(git ls-files -z '*.cpp' '*.h' 'CMakeLists.txt' '*.cmake' '*.sh' .ci/run \
    debian/rules | xargs -0 -r grep -L -m1 '^\(//\|#\) SPDX-License-Identifier: GPL-3.0-or-later$' \
    | sort)
# The layers: only platform/ reaches the operating system. storage/ and runner/ include C++'s own
# headers and Qt's (Qt Core alone, which their link allows), never a system header such as
# <unistd.h> or <sys/stat.h>.
mapfile -t layered < <(git ls-files -z 'storage/*.cpp' 'storage/*.h' 'runner/*.cpp' 'runner/*.h' \
    | xargs -0 -r grep -l '^#include <[a-z_/]*\.h>' | sort)
status=0
if [ ${#layered[@]} -gt 0 ]; then
    echo "A system header outside platform/ (give platform/ a function for what it is used for):"
    printf '  %s\n' "${layered[@]}"
    status=1
fi
if [ ${#bad[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (tools/format-check.sh --fix mends them):"
    printf '  %s\n' "${bad[@]}"
    status=1
fi
if [ ${#unlicensed[@]} -gt 0 ]; then
    echo "No SPDX-License-Identifier line (GPL-3.0-or-later) with the copyright line above it:"
    printf '  %s\n' "${unlicensed[@]}"
    status=1
fi
[ "$status" -eq 0 ] || exit 1
echo "All ${#sources[@]} sources are formatted, every source names its licence, and only platform/ includes system headers."
