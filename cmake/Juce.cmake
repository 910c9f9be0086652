# JUCE, compiled once into two static libraries, and its configuration, defined here alone.
#
#   vx9_juce_core  the modules without window code: core, events, data structures, audio basics,
#                  audio formats, dsp. The DSP, Learn, state and feedback layers see these alone.
#   vx9_juce_gui   the modules that draw or need those that do: graphics, GUI basics and extra,
#                  audio devices, audio processors (which needs GUI extra) and audio utils.
#
# JUCE's CMake modules are interface libraries that add their sources to every target linking
# them; each library here takes the sources of its own modules and no others, so that no module
# is compiled twice. Its users see the modules through an include folder that holds those
# modules alone (vx9_juce_core) or through the modules folder (vx9_juce_gui, above which
# everything may be seen), never through the module targets.
#
# Needs the plug-in target VX9 (cmake/Library.cmake): its identity (JucePlugin_Name, the codes,
# the formats built) is compiled into JUCE as into our code, as when both lived in VX9.

# The folder that holds JUCE's modules.
get_target_property(VX9_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# The modules of each library, each listed after those it depends on.
set(VX9_JUCE_CORE_MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_dsp)
set(VX9_JUCE_GUI_MODULES
    juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices juce_audio_processors juce_audio_utils)

# Our sources are held to these warnings; JUCE's module sources keep JUCE's own flags.
set(VX9_WARNING_OPTIONS -Wall -Wextra)

# All JUCE configuration, and the build settings our sources read, in one place. Every library
# and program of the system links this.
add_library(vx9_juce_config INTERFACE)
target_compile_definitions(vx9_juce_config INTERFACE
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
    VX9_COMPANY_WEBSITE="${VX9_COMPANY_WEBSITE}"
    # JUCE's standard definitions, which its module targets and juce_add_plugin also set.
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<$<CONFIG:Debug>:DEBUG=1> $<$<CONFIG:Debug>:_DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1> $<$<NOT:$<CONFIG:Debug>>:_NDEBUG=1>)
# JUCE's recommended flags (juce::juce_recommended_config_flags) are left out: they only repeat
# CMake's optimisation for Debug (-O0) and Release (-O3), and, coming after them, would overrule a
# build that sets its own (the sanitizer builds optimise their Debug configuration lightly).

# Drops JUCE's standard definitions from the list in out_var. JUCE writes the build type's as one
# generator expression with spaces inside, which CMake splits into three items ("$<IF:...,DEBUG=1",
# "_DEBUG=1,NDEBUG=1", "_NDEBUG=1>") that only work while they stay side by side; copied from
# one target to another they do not, so vx9_juce_config defines them itself.
function(vx9_drop_juce_standard_definitions out_var)
    list(FILTER ${out_var} EXCLUDE REGEX "DEBUG=1|^JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=")
    set(${out_var} ${${out_var}} PARENT_SCOPE)
endfunction()

# The plug-in's identity as juce_add_plugin defines it on VX9: what VX9 exports (JucePlugin_Name,
# the manufacturer and plug-in codes, ...) for everything that links the system, and, for the
# sources compiled into the system's libraries, also what VX9 keeps to itself (the formats built,
# JucePlugin_Build_*), as for the sources VX9 compiles. The module list that VX9 exports (a
# generator expression over its own definitions) is left out: each JUCE library announces its
# own modules.
get_target_property(_vx9_public_identity VX9 INTERFACE_COMPILE_DEFINITIONS)
vx9_drop_juce_standard_definitions(_vx9_public_identity)
list(FILTER _vx9_public_identity EXCLUDE REGEX "^\\$<")
target_compile_definitions(vx9_juce_config INTERFACE ${_vx9_public_identity})
get_target_property(VX9_PLUGIN_CODE_DEFINITIONS VX9 COMPILE_DEFINITIONS)
vx9_drop_juce_standard_definitions(VX9_PLUGIN_CODE_DEFINITIONS)
unset(_vx9_public_identity)

# Makes target a static library of the system, fit for the plug-in's shared objects.
function(vx9_library_properties target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    target_compile_definitions(${target} PRIVATE ${VX9_PLUGIN_CODE_DEFINITIONS})
    target_link_libraries(${target} PUBLIC vx9_juce_config)
    if(VX9_BUILD_FUZZ AND target IN_LIST VX9_FUZZ_COVERED_LIBRARIES)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Compiles the sources of the JUCE modules named after target into it, and gives its users the
# modules' definitions (JUCE_MODULE_AVAILABLE_...) and libraries; JUCE modules among those are
# dropped (they are compiled in a library of their own).
function(vx9_add_juce_library target)
    add_library(${target} STATIC)
    vx9_library_properties(${target})
    if(VX9_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # clang's check of the function type behind a call through a pointer (g++ has none) stops
        # in the LV2 SDK that JUCE compiles in, which calls its callbacks through a pointer type
        # of its own; our code keeps the check.
        target_compile_options(${target} PRIVATE -fno-sanitize=function)
    endif()
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        target_sources(${target} PRIVATE ${sources})
        get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
        vx9_drop_juce_standard_definitions(definitions)
        target_compile_definitions(${target} PUBLIC ${definitions})
        get_target_property(libraries juce::${module} INTERFACE_LINK_LIBRARIES)
        if(libraries)
            foreach(other IN LISTS all_modules)
                list(REMOVE_ITEM libraries ${other} juce::${other})
            endforeach()
            target_link_libraries(${target} PUBLIC ${libraries})
        endif()
    endforeach()
endfunction()

# An include folder holding links to a few JUCE modules, so that its users see only those.
set(_vx9_core_modules_view "${CMAKE_BINARY_DIR}/include-views/juce-core")
file(REMOVE_RECURSE "${_vx9_core_modules_view}")
file(MAKE_DIRECTORY "${_vx9_core_modules_view}")
foreach(_vx9_module IN LISTS VX9_JUCE_CORE_MODULES)
    file(CREATE_LINK "${VX9_JUCE_MODULES_DIR}/${_vx9_module}" "${_vx9_core_modules_view}/${_vx9_module}" SYMBOLIC)
endforeach()

vx9_add_juce_library(vx9_juce_core ${VX9_JUCE_CORE_MODULES})
target_include_directories(vx9_juce_core PUBLIC "${_vx9_core_modules_view}")
target_link_libraries(vx9_juce_core PUBLIC
    # WebInputStream over curl (JUCE_USE_CURL); Debian strips the audio codecs bundled with
    # JUCE's audio formats, so the system ones are linked.
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS PkgConfig::VX9_AUDIO_CODECS)

vx9_add_juce_library(vx9_juce_gui ${VX9_JUCE_GUI_MODULES})
target_include_directories(vx9_juce_gui PUBLIC "${VX9_JUCE_MODULES_DIR}")
# The audio device module includes JACK's header (see VX9_JACK in CMakeLists.txt).
target_include_directories(vx9_juce_gui PRIVATE ${VX9_JACK_INCLUDE_DIRS})
target_link_libraries(vx9_juce_gui PUBLIC vx9_juce_core PkgConfig::VX9_IMAGE_CODECS)

# vx9_precompile_juce(<target> CORE|GUI [<header>...]): precompiles for target's sources the
# headers of the JUCE modules it sees (those of vx9_juce_core, or all of them), and any further
# headers given. Nearly every source of ours includes some module header, and reading those
# costs the compiler more than the source itself; with VX9_PRECOMPILE_HEADERS off, nothing.
function(vx9_precompile_juce target modules)
    if(NOT VX9_PRECOMPILE_HEADERS)
        return()
    endif()
    if(modules STREQUAL "CORE")
        set(module_list ${VX9_JUCE_CORE_MODULES})
    elseif(modules STREQUAL "GUI")
        set(module_list ${VX9_JUCE_CORE_MODULES} ${VX9_JUCE_GUI_MODULES})
    else()
        message(FATAL_ERROR "vx9_precompile_juce: CORE or GUI, not '${modules}'")
    endif()
    set(headers)
    foreach(module IN LISTS module_list)
        list(APPEND headers "<${module}/${module}.h>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers} ${ARGN})
endfunction()

unset(_vx9_core_modules_view)
unset(_vx9_module)
