#!/usr/bin/env bash
# Builds the tests in which threads meet with ThreadSanitizer, in a build directory of its own,
# and runs them there, each group in a process of its own (tests/ThreadedTests.cmake lists the
# groups and says why). That build holds only those tests and the LV2 plug-in they load, and it
# is optimised with line tables alone: every report still names its lines.
# Usage: scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-tsan}
flags="-O1 -g1"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
    -DVX9_TSAN=ON -DVX9_BUILD_BENCH=OFF
cmake --build "$build_dir" --target vx9_core_tests vx9_tests -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j1
