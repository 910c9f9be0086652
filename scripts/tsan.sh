#!/usr/bin/env bash
# Builds the test programs with ThreadSanitizer in a build directory of its own and runs the tests
# in which threads meet under it: the host's audio thread with the message thread (processing,
# preparing, parameter callbacks, undo, the editor coming and going, the level history), a host
# thread saving and restoring beside both (the processor, and the LV2 binary as Ardour drives
# it), the Learn capture FIFO, the drive EQ worker, the processor's timer driving a Learn, and the
# feedback path (the sender's thread, the stream watchdog, the completion and the test server).
# Usage: scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-tsan}
# Each group runs in a process of its own, in the test program that holds its tests (the layers
# without window code are tested by vx9_core_tests, the rest by vx9_tests): the feedback tests
# need a process without plug-in instances, and the Learn tests leave their shared learned
# instance alive.
groups=(
    # host and message threads
    'vx9_tests Processor.AudioThreadPreparingWhileTheTimerRunsLearnShareNothingUnguarded:Undo.HostThreadAndMessageThreadTogether:HostThreads.*:LevelHistory.*:PluginEditor.ComesAndGoesWhileThePlugInPlays'
    # Learn: the capture FIFO; the drive EQ worker, runs on the processor's timer with the worker
    'vx9_core_tests LearnCapture.ThreadedTransferLosesNothingWhileThereIsRoomAndNeverWaitsWhenFull'
    'vx9_tests DriveEqWorker.*:LearnFlow.LateTableReachesTheRecordedStateOfItsLearn:LearnFlow.HostLoadDuringARunDiscardsIt:LearnFlow.SourceChange*'
    # feedback: the client, then the dialog
    'vx9_core_tests JsonGate.*:ServiceAddress.*:PinnedThread.*:HttpPost.*:FeedbackSender.*:FeedbackLifecycle.*'
    'vx9_tests FeedbackDialog.*'
)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX9_TSAN=ON -DVX9_BUILD_BENCH=OFF
cmake --build "$build_dir" --target vx9_core_tests vx9_tests -j"$(nproc)"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
for group in "${groups[@]}"; do
    read -r program filter <<<"$group"
    "$build_dir/tests/$program" --gtest_filter="$filter"
done
