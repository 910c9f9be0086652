# The system library: the plug-in's shared code target holds the JUCE modules and every
# subsystem. The LV2, VST3 and Standalone wrappers, the CLI, the tests and the benchmarks link it,
# so JUCE is compiled once.

include(${CMAKE_SOURCE_DIR}/src/Sources.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/FontAssets.cmake)

# What hosts show under the plug-in's name (the LV2 description; see cmake/Plugin.cmake).
set(VX9_SUMMARY "Adaptive stereo compressor: LEARN listens to the material and sets the compressor for it, then TARGET steers the gain reduction.")

juce_add_plugin(VX9
    PRODUCT_NAME "VX-9"
    PLUGIN_NAME "VX-9"
    COMPANY_NAME "SOLVANE"
    COMPANY_WEBSITE "${VX9_COMPANY_WEBSITE}"
    VERSION ${PROJECT_VERSION}
    DESCRIPTION "VX-9  Adaptive Compressor"
    PLUGIN_MANUFACTURER_CODE Slvn
    PLUGIN_CODE Vx9c
    FORMATS LV2 VST3 Standalone
    VST3_CATEGORIES Fx Dynamics
    LV2URI "${VX9_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(VX9 PRIVATE ${VX9_SOURCES})
target_include_directories(VX9 PUBLIC ${CMAKE_SOURCE_DIR}/src)

# Our own sources are held to -Wall -Wextra; JUCE's module sources keep JUCE's own flags.
set_source_files_properties(${VX9_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
# The drive's curve runs over whole runs of samples at once, every piece of it computed and the
# right one selected. The compiler does so only when square roots need not set errno and when it
# may compute a piece that a sample does not select (these flags change no result: the code
# reads neither errno nor the floating-point exception flags).
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/dsp/AntialiasedCurve.cpp
    APPEND PROPERTY COMPILE_OPTIONS -fno-math-errno -fno-trapping-math)
# The compressor core's per-sample passes choose between values computed for every sample (the
# FET colour's two forms); told that floating-point operations never trap, the compiler computes
# both in vector registers and keeps one. The results are the same: nothing enables traps.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/dsp/CompressorCore.cpp APPEND PROPERTY COMPILE_OPTIONS -fno-trapping-math)

# All JUCE configuration lives here, in one place.
target_compile_definitions(VX9 PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
    # The Standalone application offers JACK beside ALSA.
    JUCE_JACK=1
    # The Standalone application is our own class (src/standalone) around the framework's window.
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    VX9_LV2_URI="${VX9_LV2_URI}"
    # JUCE 7.0.5 ignores LV2URI; every plug-in client source must see the URI (see Plugin.cmake).
    JucePlugin_LV2URI="${VX9_LV2_URI}"
    VX9_COMPANY_WEBSITE="${VX9_COMPANY_WEBSITE}")

# The audio device module includes JACK's header (see VX9_JACK in CMakeLists.txt).
target_include_directories(VX9 PRIVATE ${VX9_JACK_INCLUDE_DIRS})

target_link_libraries(VX9
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        VX9Assets
        PkgConfig::VX9_SYSTEM_CODECS
        juce::juce_recommended_config_flags)

# Executables that link the library see the module headers the same way the library does.
function(vx9_link_library target)
    target_link_libraries(${target} PRIVATE VX9)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:VX9,INCLUDE_DIRECTORIES>)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
