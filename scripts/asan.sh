#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# directory of its own, and runs the whole suite there (scripts/test.sh). The build keeps the
# Debug configuration's checks (JUCE's assertions among them) but is optimised lightly, with line
# tables: the suite runs several times faster than unoptimised and every report still names its
# lines. The same tree holds the state fuzz target, the libraries it reads instrumented for
# coverage, so that scripts/fuzz.sh --build-dir runs it without a build of its own.
# Usage: scripts/asan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-asan}
flags="-O1 -gline-tables-only"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
CC=clang CXX=clang++ scripts/test.sh "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_C_FLAGS_DEBUG=$flags" "-DCMAKE_CXX_FLAGS_DEBUG=$flags" \
    -DVX9_SANITIZE=ON -DVX9_BUILD_FUZZ=ON -DVX9_BUILD_BENCH=OFF
