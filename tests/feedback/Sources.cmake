list(APPEND VX9_TEST_SOURCES
    feedback/JsonGateTest.cpp
    feedback/PinnedThreadTest.cpp)
