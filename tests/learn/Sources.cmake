list(APPEND VX9_TEST_SOURCES
    learn/LearnCaptureTest.cpp
    learn/LearnAnalyzerTest.cpp
    learn/LevelTraceTest.cpp
    learn/LearnDrainTest.cpp
    learn/OfflineRenderTest.cpp
    learn/DriveEqWorkerTest.cpp
    learn/TraceSimulationTest.cpp
    learn/MakeupModelTest.cpp
    learn/SourceProfileTest.cpp
    learn/DecideTest.cpp)
