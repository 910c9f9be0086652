list(APPEND VX9_TEST_SOURCES
    cli/CliTest.cpp
    cli/StateCliTest.cpp)
