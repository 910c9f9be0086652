# The tests in which threads meet, which the ThreadSanitizer build (VX9_TSAN, scripts/tsan.sh)
# runs: the host's audio thread with the message thread (processing, preparing, parameter
# callbacks, undo, the editor coming and going, the level history), a host thread saving and
# restoring beside both (the processor, and the LV2 binary as Ardour drives it), the Learn capture
# FIFO, the drive EQ worker, the processor's timer driving a Learn, and the feedback path (the
# sender's thread, the stream watchdog, the completion and the test server).
#
# That build compiles only the test sources holding these tests (and the shared helpers), and
# runs each group in a process of its own, in the program that holds its tests: the feedback
# tests need a process without plug-in instances, and the Learn tests leave their shared learned
# instance alive.

# The test sources that hold the groups' tests, beside those of the feedback client, all of which
# the groups run (the folder feedback/).
set(VX9_THREADED_TEST_FILES
    plugin/ProcessorTest.cpp
    plugin/TargetAndUndoTest.cpp
    plugin/HostSaveThreadTest.cpp
    plugin/LevelHistoryTest.cpp
    plugin/LearnFlowTest.cpp
    lv2/Lv2HostThreadsTest.cpp
    ui/PluginEditorTest.cpp
    ui/FeedbackDialogTest.cpp
    learn/LearnCaptureTest.cpp
    learn/DriveEqWorkerTest.cpp)

# vx9_keep_threaded_tests(<list>): keeps in the list of test sources the shared helpers
# (common/), the feedback client's tests and the sources above.
function(vx9_keep_threaded_tests list_var)
    set(kept)
    foreach(source IN LISTS ${list_var})
        if(source MATCHES "^(common|feedback)/" OR source IN_LIST VX9_THREADED_TEST_FILES)
            list(APPEND kept ${source})
        endif()
    endforeach()
    set(${list_var} ${kept} PARENT_SCOPE)
endfunction()

# vx9_thread_group(<name> <program> <gtest filter>): one group, a CTest test Threads.<name>.
function(vx9_thread_group name program filter)
    add_test(NAME Threads.${name} COMMAND ${program} --gtest_filter=${filter})
    set_tests_properties(Threads.${name} PROPERTIES TIMEOUT 1800
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
endfunction()

# Called once the programs exist.
macro(vx9_add_thread_groups)
    # The host and message threads.
    vx9_thread_group(HostAndMessageThreads vx9_tests
        "Processor.AudioThreadPreparingWhileTheTimerRunsLearnShareNothingUnguarded:Undo.HostThreadAndMessageThreadTogether:HostThreads.*:LevelHistory.*:PluginEditor.ComesAndGoesWhileThePlugInPlays")
    # Learn: the capture FIFO; the drive EQ worker, runs on the processor's timer with the worker.
    vx9_thread_group(LearnCapture vx9_core_tests
        "LearnCapture.ThreadedTransferLosesNothingWhileThereIsRoomAndNeverWaitsWhenFull")
    vx9_thread_group(LearnWorker vx9_tests
        "DriveEqWorker.*:LearnFlow.LateTableReachesTheRecordedStateOfItsLearn:LearnFlow.HostLoadDuringARunDiscardsIt:LearnFlow.SourceChange*")
    # The feedback: the client, then the dialog.
    vx9_thread_group(FeedbackClient vx9_core_tests
        "JsonGate.*:ServiceAddress.*:PinnedThread.*:HttpPost.*:FeedbackSender.*:FeedbackLifecycle.*")
    vx9_thread_group(FeedbackDialog vx9_tests "FeedbackDialog.*")
endmacro()
