list(APPEND VX9_TEST_SOURCES
    vst3/FormatExchangeTest.cpp
    vst3/RawVst3HostTest.cpp
    vst3/RawVst3StateLoadTest.cpp
    vst3/RawVst3ViewTest.cpp
    vst3/Vst3InArdourTest.cpp
    vst3/Vst3HostTest.cpp)
