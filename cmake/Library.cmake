# The system as libraries, one per layer, each linking only the layers below it:
#
#   vx9_dsp -> vx9_learn -> vx9_state ---\
#   vx9_feedback (HTTP client) ----------+-> vx9_plugin -> vx9_ui -> shells
#   vx9_compat (JUCE 8 backports) -------/
#
# The DSP, Learn, state and feedback layers link vx9_juce_core, JUCE without window code; the
# others vx9_juce_gui (cmake/Juce.cmake). A layer's sources include its headers as
# "layer/File.h": each library's include path holds a folder of its own with one link, to its
# subsystem's folder under src, and a library sees the folders of the libraries it links. A
# header of a higher layer, or of a JUCE module a layer does not link, is therefore not found
# and the build stops (tests/layers checks that it does).
#
# The shells link the top: the plug-in target VX9 (juce_add_plugin, with its LV2, VST3 and
# Standalone wrappers), the vx9 CLI, the tests and the benchmarks. Each also links vx9_entry,
# the object holding the plug-in's entry points.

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

include(${CMAKE_SOURCE_DIR}/cmake/Juce.cmake)

# vx9_add_layer(<layer> SOURCES <files> LINKS <libraries>): the static library vx9_<layer> of
# src/<layer>'s sources, which sees src/<layer> and what it links.
function(vx9_add_layer layer)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    set(view "${CMAKE_BINARY_DIR}/include-views/${layer}")
    file(REMOVE_RECURSE "${view}")
    file(MAKE_DIRECTORY "${view}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${layer}" "${view}/${layer}" SYMBOLIC)

    add_library(vx9_${layer} STATIC ${ARG_SOURCES})
    vx9_library_properties(vx9_${layer})
    target_include_directories(vx9_${layer} PUBLIC "${view}")
    target_link_libraries(vx9_${layer} PUBLIC ${ARG_LINKS})
    target_compile_options(vx9_${layer} PRIVATE ${VX9_WARNING_OPTIONS})

    # A layer sees all of JUCE once it links vx9_juce_gui, itself or through a layer that does.
    get_property(gui_layers GLOBAL PROPERTY VX9_GUI_LAYERS)
    set(juce CORE)
    foreach(link IN LISTS ARG_LINKS)
        if(link STREQUAL "vx9_juce_gui" OR link IN_LIST gui_layers)
            set(juce GUI)
        endif()
    endforeach()
    if(juce STREQUAL "GUI")
        set_property(GLOBAL APPEND PROPERTY VX9_GUI_LAYERS vx9_${layer})
    endif()
    vx9_precompile_juce(vx9_${layer} ${juce})
endfunction()

vx9_add_layer(dsp SOURCES ${VX9_DSP_SOURCES} LINKS vx9_juce_core)
vx9_add_layer(learn SOURCES ${VX9_LEARN_SOURCES} LINKS vx9_dsp)
vx9_add_layer(state SOURCES ${VX9_STATE_SOURCES} LINKS vx9_learn)
vx9_add_layer(feedback SOURCES ${VX9_FEEDBACK_SOURCES} LINKS vx9_juce_core)
vx9_add_layer(compat SOURCES ${VX9_COMPAT_SOURCES} LINKS vx9_juce_gui)
vx9_add_layer(plugin SOURCES ${VX9_PLUGIN_SOURCES} LINKS vx9_state vx9_feedback vx9_compat vx9_juce_gui VX9Assets)
vx9_add_layer(ui SOURCES ${VX9_UI_SOURCES} LINKS vx9_plugin)

# The drive's curve runs over whole runs of samples at once, every piece of it computed and the
# right one selected. The compiler does so only when square roots need not set errno and when it
# may compute a piece that a sample does not select (these flags change no result: the code
# reads neither errno nor the floating-point exception flags).
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/dsp/AntialiasedCurve.cpp
    APPEND PROPERTY COMPILE_OPTIONS -fno-math-errno -fno-trapping-math)
# A precompiled header made without those flags does not fit the source; it reads the headers.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/dsp/AntialiasedCurve.cpp PROPERTY SKIP_PRECOMPILE_HEADERS ON)
# The compressor core's per-sample passes choose between values computed for every sample (the
# FET colour's two forms); told that floating-point operations never trap, the compiler computes
# both in vector registers and keeps one. The results are the same: nothing enables traps.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/dsp/CompressorCore.cpp APPEND PROPERTY COMPILE_OPTIONS -fno-trapping-math)

# The plug-in's entry points: createPluginFilter, and the processor's createEditor, which the
# processor's layer cannot define (it cannot see the editor). An object library, so that every
# program linking it holds the object itself rather than an archive member that only a
# reference already made would pull in: the processor's virtual table, in vx9_plugin, names
# createEditor, and the linker reads vx9_plugin after vx9_ui.
add_library(vx9_entry OBJECT ${VX9_ENTRY_SOURCES})
vx9_library_properties(vx9_entry)
target_link_libraries(vx9_entry PUBLIC vx9_ui)
target_compile_options(vx9_entry PRIVATE ${VX9_WARNING_OPTIONS})

# The plug-in shell: JUCE's plug-in utilities (compiled here by juce_add_plugin) and the entry
# points; its wrappers (VX9_LV2, VX9_VST3, VX9_Standalone) link it and through it the system.
target_link_libraries(VX9 PUBLIC vx9_entry vx9_ui)

# Executables that link the system: the top layer and the entry points; they include any
# subsystem's headers from src.
function(vx9_link_library target)
    target_link_libraries(${target} PRIVATE vx9_ui vx9_entry)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${VX9_WARNING_OPTIONS})
endfunction()
