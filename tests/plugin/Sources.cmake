list(APPEND VX9_TEST_SOURCES
    plugin/ParametersTest.cpp)
