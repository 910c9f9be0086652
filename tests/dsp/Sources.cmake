# The DSP classes alone, in the headless program.
list(APPEND VX9_CORE_TEST_SOURCES
    dsp/GainLawTest.cpp
    dsp/NaturalExpLogTest.cpp
    dsp/CompressorCoreTest.cpp
    dsp/AntialiasedCurveTest.cpp
    dsp/HalfBandOversamplerTest.cpp
    dsp/LoudnessTest.cpp
    dsp/SharedMagnetisationTest.cpp)
# These also reach the plug-in: the drive types' names as its parameter shows them, and the
# processor's true-peak scan and clip indicators.
list(APPEND VX9_TEST_SOURCES
    dsp/DriveStageTest.cpp
    dsp/TruePeakTest.cpp)
