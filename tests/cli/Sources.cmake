list(APPEND VX9_TEST_SOURCES
    cli/CliTest.cpp
    cli/HostileFilesTest.cpp
    cli/LearnCliTest.cpp
    cli/StateCliTest.cpp
    cli/SnapshotCliTest.cpp)
