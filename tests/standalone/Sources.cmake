list(APPEND VX9_TEST_SOURCES
    common/JackTestClient.cpp
    standalone/StandaloneJackTest.cpp)
