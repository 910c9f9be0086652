# Learn's classes alone, in the headless program.
list(APPEND VX9_CORE_TEST_SOURCES
    common/RealtimeGuard.cpp
    learn/LearnCaptureTest.cpp
    learn/LearnAnalyzerTest.cpp
    learn/LevelTraceTest.cpp
    learn/OfflineRenderTest.cpp
    learn/SteppedRenderTest.cpp
    learn/DriveEqRendersTest.cpp
    learn/TraceSimulationTest.cpp
    learn/MakeupModelTest.cpp
    learn/SourceProfileTest.cpp
    learn/DecideTest.cpp)
# These drive Learn through the processor (its capture drain, the worker it owns).
list(APPEND VX9_TEST_SOURCES
    learn/LearnDrainTest.cpp
    learn/DriveEqWorkerTest.cpp)
