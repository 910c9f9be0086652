# Plug-in wrappers. Debian's JUCE 7.0.5 writes a broken LV2 export; its faults are mended here.

# 1. JUCE defines JucePlugin_LV2URI as the product name before it reads LV2URI, so the binary's
#    descriptor would not match the TTL. The URI is defined once, PUBLIC on the shared code target
#    (cmake/Library.cmake): the LV2 client in VX9_LV2 and the plug-in utilities compiled into VX9
#    both test the macro, and a second definition here would only invite a redefinition. Guard
#    against it going missing.
get_target_property(_vx9_definitions VX9 INTERFACE_COMPILE_DEFINITIONS)
if(NOT "${_vx9_definitions}" MATCHES "JucePlugin_LV2URI=")
    message(FATAL_ERROR "VX9 must define JucePlugin_LV2URI publicly (cmake/Library.cmake)")
endif()
unset(_vx9_definitions)

# 2. Choice parameters are exported with their range in plain units (0..N-1) but with scale
#    points at normalised values (i / (N-1)). Rewrite the scale points to plain indices after
#    JUCE's helper has written dsp.ttl (POST_BUILD commands run in the order they were added).
add_custom_command(TARGET VX9_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL_FILE=$<TARGET_FILE_DIR:VX9_LV2>/dsp.ttl
            -P ${CMAKE_SOURCE_DIR}/cmake/FixLv2ScalePoints.cmake
    VERBATIM)

# 3. The Bypass parameter is exported twice: as the lv2:enabled port, which hosts drive with their
#    own bypass switch and which JUCE's LV2 wrapper copies into the parameter before every block,
#    and as an ordinary LV2 parameter that a host shows beside it but whose changes that copy
#    undoes a block later. Take the parameter out of the host's view (dsp.ttl's patch lists and its
#    description), so that a host shows one bypass, its own; the plug-in keeps the parameter,
#    which follows the host's switch and is saved with the state. The id is ParameterIds.h's.
add_custom_command(TARGET VX9_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL_FILE=$<TARGET_FILE_DIR:VX9_LV2>/dsp.ttl -DPARAMETER=bypass
            -P ${CMAKE_SOURCE_DIR}/cmake/HideLv2BypassParameter.cmake
    VERBATIM)

# 4. What hosts show of the plug-in: its class (a compressor), a release version that hosts do not
#    take for a development build, a one-line summary, Detail as an integer that hosts step, no
#    empty maintainer address and no nameless preset. Detail's id is ParameterIds.h's.
add_custom_command(TARGET VX9_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DBUNDLE_DIR=$<TARGET_FILE_DIR:VX9_LV2> -DVERSION=${PROJECT_VERSION}
            "-DSUMMARY=${VX9_SUMMARY}" -DINTEGER_PARAMETERS=nuance
            -P ${CMAKE_SOURCE_DIR}/cmake/DescribeLv2Plugin.cmake
    VERBATIM)

set(VX9_LV2_BUNDLE_DIR "$<TARGET_FILE_DIR:VX9_LV2>")

# A build installs nothing into the user's plug-in folders (~/.lv2, ~/.vst3): hosts there would
# pick up a half-tested build.
get_target_property(_vx9_copies VX9 JUCE_COPY_PLUGIN_AFTER_BUILD)
if(_vx9_copies)
    message(FATAL_ERROR "VX9 must keep COPY_PLUGIN_AFTER_BUILD FALSE (cmake/Library.cmake)")
endif()
unset(_vx9_copies)

# VST3 needs no mending. Its bundle folder (VX-9.vst3) holds the binary under
# Contents/<arch>-linux; JUCE records the folder as the target's artefact.
set(VX9_VST3_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:VX9_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
