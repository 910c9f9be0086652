#!/usr/bin/env bash
# Builds the state fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it for a fixed time from the corpus kept in the repository (fuzz/corpus, and the saved
# states among the test fixtures).
#
# Usage: scripts/fuzz.sh [--seconds N] [--build-dir DIR] [--merge]
#   --seconds N     how long the fuzzer runs (default 90)
#   --build-dir DIR the clang build (default build-fuzz); a tree already configured with the
#                   fuzz target (the sanitizer build of scripts/asan.sh) is built as it is
#   --merge         afterwards, add the inputs that reached new code to fuzz/corpus (minimised),
#                   for a developer to review and commit
# An input that crashes the target, leaks or runs over 10 s fails the run; it is kept in
# <build-dir>/fuzz-findings/ with libFuzzer's report on stderr.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=90
build_dir=build-fuzz
merge=no
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --build-dir) build_dir=$2; shift 2 ;;
        --merge) merge=yes; shift ;;
        -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "fuzz.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
done

# A tree of its own holds the fuzz target alone, the libraries it reads instrumented for coverage.
if ! grep -qx 'VX9_BUILD_FUZZ:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVX9_BUILD_FUZZ=ON -DVX9_SANITIZE=ON -DVX9_BUILD_TESTS=OFF -DVX9_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target vx9_fuzz_state -j"$(nproc)"

# In the sanitizer build the target links clang's shared ASan run-time, which libFuzzer's own
# libraries precede in its list: the target alone runs with the run-time preloaded, as ASan asks.
fuzzer=("$build_dir/fuzz/vx9_fuzz_state")
runtime=$(ldd "${fuzzer[0]}" | awk '/libclang_rt\.asan/ { print $3 }')
if [ -n "$runtime" ]; then
    fuzzer=(env "LD_PRELOAD=$runtime" "${fuzzer[@]}")
fi

findings=$build_dir/fuzz-findings
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
mkdir -p "$findings"
# The first folder takes what this run finds; the others are the seeds and stay as they are.
"${fuzzer[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$found" fuzz/corpus tests/fixtures/state

if [ "$merge" = yes ]; then
    "${fuzzer[@]}" -merge=1 fuzz/corpus "$found"
fi
