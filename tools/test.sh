#!/bin/bash
# Builds Tempoly and runs the whole test suite; the tests that open real windows get a virtual
# display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset default --output-on-failure -j2
