#!/usr/bin/env bash
# Builds the test program with ThreadSanitizer in a build directory of its own and runs the tests
# in which threads meet under it: the host's audio thread with the message thread (processing,
# preparing, parameter callbacks, undo, the editor coming and going, the level history), the
# Learn capture FIFO, the drive EQ worker, the processor's timer driving a Learn, and the
# feedback path (the sender's thread, the stream watchdog, the completion and the test server).
# Usage: scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-tsan}
threaded_tests=(
    # host and message threads
    'Processor.AudioThreadPreparingWhileTheTimerRunsLearnShareNothingUnguarded'
    'Undo.HostThreadAndMessageThreadTogether' 'HostThreads.*' 'LevelHistory.*'
    'PluginEditor.ComesAndGoesWhileThePlugInPlays'
    # Learn: the capture FIFO, the drive EQ worker, a whole run on the processor's timer
    'LearnCapture.ThreadedTransferLosesNothingWhileThereIsRoomAndNeverWaitsWhenFull'
    'DriveEqWorker.*' 'LearnFlow.*'
    # feedback
    'JsonGate.*' 'ServiceAddress.*' 'PinnedThread.*' 'HttpPost.*' 'FeedbackSender.*' 'FeedbackLifecycle.*'
    'FeedbackDialog.*'
)
filter=$(IFS=:; echo "${threaded_tests[*]}")

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX9_TSAN=ON -DVX9_BUILD_BENCH=OFF
cmake --build "$build_dir" --target vx9_tests -j"$(nproc)"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build_dir/tests/vx9_tests" --gtest_filter="$filter"
