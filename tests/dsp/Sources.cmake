list(APPEND VX9_TEST_SOURCES
    dsp/GainLawTest.cpp
    dsp/NaturalExpLogTest.cpp
    dsp/CompressorCoreTest.cpp
    dsp/AntialiasedCurveTest.cpp
    dsp/DriveStageTest.cpp
    dsp/HalfBandOversamplerTest.cpp
    dsp/LoudnessTest.cpp
    dsp/TruePeakTest.cpp)
