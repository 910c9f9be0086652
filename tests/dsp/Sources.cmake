list(APPEND VX9_TEST_SOURCES
    dsp/GainLawTest.cpp
    dsp/CompressorCoreTest.cpp
    dsp/DriveStageTest.cpp)
