list(APPEND VX9_TEST_SOURCES
    common/XServer.cpp
    lv2/Lv2DescriptionTest.cpp
    lv2/Lv2EditorTest.cpp
    lv2/Lv2HostTest.cpp
    lv2/Lv2HostThreadsTest.cpp
    lv2/Lv2HostWindowSizeTest.cpp
    lv2/Lv2PropertyAnnouncementTest.cpp
    lv2/ScalePointScriptTest.cpp
    lv2/StandaloneEditorTest.cpp
    lv2/StandaloneLaunchTest.cpp)

# The script test runs the build's own TTL steps.
set_property(SOURCE lv2/ScalePointScriptTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    VX9_CMAKE_COMMAND="${CMAKE_COMMAND}"
    VX9_FIX_SCALE_POINTS_SCRIPT="${PROJECT_SOURCE_DIR}/cmake/FixLv2ScalePoints.cmake"
    VX9_HIDE_BYPASS_SCRIPT="${PROJECT_SOURCE_DIR}/cmake/HideLv2BypassParameter.cmake")

# The description test runs the build's describing step and reads what it wrote.
set_property(SOURCE lv2/Lv2DescriptionTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    VX9_CMAKE_COMMAND="${CMAKE_COMMAND}"
    VX9_DESCRIBE_SCRIPT="${PROJECT_SOURCE_DIR}/cmake/DescribeLv2Plugin.cmake"
    VX9_SUMMARY="${VX9_SUMMARY}")
