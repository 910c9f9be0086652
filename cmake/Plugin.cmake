# Plug-in wrappers. Debian's JUCE 7.0.5 writes a broken LV2 export; its faults are mended here.

# 1. JUCE defines JucePlugin_LV2URI as the product name before it reads LV2URI, so the binary's
#    descriptor would not match the TTL. The URI is defined once, in the JUCE configuration that
#    every library of the system and so VX9 link (vx9_juce_config, cmake/Juce.cmake): the LV2
#    client in VX9_LV2, the plug-in utilities compiled into VX9 and the state layer's host state
#    files all test the macro, and a second definition here would only invite a redefinition.
#    Guard against it going missing.
get_target_property(_vx9_definitions vx9_juce_config INTERFACE_COMPILE_DEFINITIONS)
if(NOT "${_vx9_definitions}" MATCHES "JucePlugin_LV2URI=")
    message(FATAL_ERROR "vx9_juce_config must define JucePlugin_LV2URI (cmake/Juce.cmake)")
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
#    which follows the host's switch and is saved with the state. The id is ParameterNames.h's.
add_custom_command(TARGET VX9_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL_FILE=$<TARGET_FILE_DIR:VX9_LV2>/dsp.ttl -DPARAMETER=bypass
            -P ${CMAKE_SOURCE_DIR}/cmake/HideLv2BypassParameter.cmake
    VERBATIM)

# 4. What hosts show of the plug-in: its class (a compressor), a release version that hosts do not
#    take for a development build, a one-line summary, Detail as an integer that hosts step, no
#    empty maintainer address and no nameless preset. Detail's id is ParameterNames.h's.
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

# A few JUCE sources are compiled into VX9_VST3 and VX9_LV2 from patched copies. Each patch in
# cmake/patches applies, without fuzz, to one source under the JUCE modules folder (after the
# patches named before it for that source); the copy is written to the same relative path under
# patched-juce in the build folder.
find_program(VX9_PATCH_EXECUTABLE patch REQUIRED)
set(VX9_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/patched-juce")

# Writes the copy of source with the patches that follow out_var applied in their order.
function(vx9_patch_juce_source source out_var)
    set(original "${VX9_JUCE_MODULES_DIR}/${source}")
    set(patched "${VX9_PATCHED_JUCE_DIR}/${source}")
    list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/cmake/patches/" OUTPUT_VARIABLE patches)
    add_custom_command(OUTPUT ${patched}
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${original} "-DPATCHES=${patches}" -DOUTPUT=${patched}
                -DPATCH_EXECUTABLE=${VX9_PATCH_EXECUTABLE} -P ${CMAKE_SOURCE_DIR}/cmake/PatchJuceSource.cmake
        DEPENDS ${original} ${patches} ${CMAKE_SOURCE_DIR}/cmake/PatchJuceSource.cmake
        COMMENT "Patching JUCE's ${source}"
        VERBATIM)
    set(${out_var} ${patched} PARENT_SCOPE)
endfunction()

# Compiles the patched copy of one of JUCE's plug-in client sources into plugin_target, in place of
# the original, which JUCE's client target for that format (linked by plugin_target alone) would
# add; the patches follow source. A JUCE whose client target no longer compiles that file stops
# the build.
function(vx9_replace_juce_client_source format plugin_target source)
    vx9_patch_juce_source(${source} patched ${ARGN})
    set(client_target juce_audio_plugin_client_${format})
    set(original "${VX9_JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp")
    get_target_property(sources ${client_target} INTERFACE_SOURCES)
    if(NOT original IN_LIST sources)
        message(FATAL_ERROR "JUCE's ${format} client target does not compile ${original}: "
                            "review the patches of ${source} in cmake/patches for this JUCE")
    endif()
    list(REMOVE_ITEM sources "${original}")
    set_property(TARGET ${client_target} PROPERTY INTERFACE_SOURCES ${sources})
    target_sources(${plugin_target} PRIVATE ${patched})
endfunction()

# JUCE's VST3 wrapper copies every block into buffers sized for the maxSamplesPerBlock the host
# announced in setupProcessing, so a host that then sends a longer block, against the VST3
# contract, makes it write past them on the audio thread and takes the host down. The patched
# wrapper processes such a block in sub-blocks of the announced size. Its setComponentState also
# called the host's restartComponent from inside the host's call, which hangs a host that holds a
# lock of its own around the call that its restartComponent takes too (Ardour 7 loading a VST3
# preset); the patched one asks from the message loop once the call has returned, and reports
# success, so that such a host reads the loaded values at once. It takes the original's place among
# the sources of JUCE's VST3 client target, which VX9_VST3 alone links; the original's folder stays
# on the include path for its "../utility/..." includes.
vx9_replace_juce_client_source(VST3 VX9_VST3 juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce-vst3-oversized-blocks.patch juce-vst3-deferred-component-state-restart.patch)
target_include_directories(VX9_VST3 PRIVATE ${VX9_JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3)

# The wrapper maps the host's buses onto the plug-in's buffers in every block with code from
# juce_VST3Common.h that copies each input bus's channel map: a heap allocation on the audio
# thread in every block. The patched header reads the map in place. patched-juce is searched
# before the modules folder, so the wrapper's include finds the copy; no other code of the
# plug-in instantiates that code.
vx9_patch_juce_source(juce_audio_processors/format_types/juce_VST3Common.h _vx9_patched_common
    juce-vst3-input-mapping-by-reference.patch)
target_sources(VX9_VST3 PRIVATE ${_vx9_patched_common})
target_include_directories(VX9_VST3 BEFORE PRIVATE ${VX9_PATCHED_JUCE_DIR})
unset(_vx9_patched_common)

# LV2: JUCE's wrapper tells the host a parameter's value only when it changes inside the plug-in,
# so hosts show 0 for every value the plug-in starts with or restores, and it sends the bypass
# parameter, which step 3 above hides from hosts, in every block; it drops changes the plug-in makes
# on its message thread while the audio thread applies a host's value, through a flag the two
# threads share unguarded; and its listeners go before the processor whose timers call them. The
# patched wrapper announces every value after construction and after a state restore, and never
# the bypass parameter; it drops only the callbacks of the host's own value, on the thread that
# applies it; and its listeners leave the processor first, between two messages. It
# takes the place of JUCE's LV2 client source in the target that VX9_LV2 alone links; the
# wrapper's includes are all module paths and the generated JuceLV2Defines.h, which VX9_LV2 sees.
vx9_replace_juce_client_source(LV2 VX9_LV2 juce_audio_plugin_client/LV2/juce_LV2_Client.cpp
    juce-lv2-announce-parameter-values.patch)

# The VST3 bundle folder (VX-9.vst3) holds the binary under Contents/<arch>-linux; JUCE records
# the folder as the target's artefact.
set(VX9_VST3_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:VX9_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
