#!/usr/bin/env bash
# Builds the test program with ThreadSanitizer in a build directory of its own and runs the
# feedback tests (and only those) under it: the sender's thread, the stream watchdog, the message
# thread's completion and the test server.
# Usage: scripts/tsan-feedback.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-tsan-feedback}
feedback_tests='JsonGate.*:ServiceAddress.*:PinnedThread.*:HttpPost.*:FeedbackSender.*:FeedbackLifecycle.*:FeedbackDialog.*'

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX9_TSAN=ON -DVX9_BUILD_BENCH=OFF
cmake --build "$build_dir" --target vx9_tests -j"$(nproc)"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build_dir/tests/vx9_tests" --gtest_filter="$feedback_tests"
