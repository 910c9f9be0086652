list(APPEND VX9_TEST_SOURCES
    common/RealtimeGuard.cpp
    plugin/ParametersTest.cpp
    plugin/ProcessorTest.cpp
    plugin/HostMatrixTest.cpp
    plugin/AutomationFuzzTest.cpp
    plugin/ReferenceRendersTest.cpp
    plugin/RealtimeSafetyTest.cpp
    plugin/StateTest.cpp
    plugin/StateRepairTest.cpp
    plugin/TargetAndUndoTest.cpp
    plugin/HostSaveThreadTest.cpp
    plugin/LearnFlowTest.cpp
    plugin/OfflineLearnTest.cpp
    plugin/LevelHistoryTest.cpp
    plugin/FontsTest.cpp)
