list(APPEND VX9_CORE_TEST_SOURCES
    state/StateCodecsTest.cpp
    state/TargetRuleTest.cpp
    state/UndoStacksTest.cpp
    state/LoudnessProfileReaderTest.cpp)
