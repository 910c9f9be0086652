# The editor's two typefaces, Inter Regular and Inter Bold, embedded in the plug-in as the binary
# resource table VX9Assets (namespace and header VX9Assets.h). The editor names them
# "InterRegular_ttf" and "InterBold_ttf", with the original file names "Inter-Regular.ttf" and
# "Inter-Bold.ttf"; JUCE's binary data step derives both from the file name, so the distribution's
# files are copied under those names first. Debian's fonts-inter ships the family as OpenType
# (CFF outlines) only: the data embedded is that OTF, which FreeType loads whatever the extension.

set(VX9_INTER_FONT_DIR "/usr/share/fonts/opentype/inter" CACHE PATH
    "Folder holding Inter-Regular.otf and Inter-Bold.otf (Debian: fonts-inter)")

set(_vx9_font_assets)
foreach(_vx9_style Regular Bold)
    set(_vx9_font_file "${VX9_INTER_FONT_DIR}/Inter-${_vx9_style}.otf")
    if(NOT EXISTS "${_vx9_font_file}")
        message(FATAL_ERROR "${_vx9_font_file} is missing: install fonts-inter (scripts/install-deps.sh) "
                            "or point VX9_INTER_FONT_DIR at the folder holding the Inter fonts")
    endif()
    set(_vx9_font_asset "${CMAKE_BINARY_DIR}/font_assets/Inter-${_vx9_style}.ttf")
    # COPYONLY at configure time: CMake re-runs (and the copy follows) when the source file changes.
    configure_file("${_vx9_font_file}" "${_vx9_font_asset}" COPYONLY)
    list(APPEND _vx9_font_assets "${_vx9_font_asset}")
endforeach()

juce_add_binary_data(VX9Assets
    NAMESPACE VX9Assets
    HEADER_NAME VX9Assets.h
    SOURCES ${_vx9_font_assets})
# The LV2 bundle is a shared object that links the library and so this table.
set_target_properties(VX9Assets PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

unset(_vx9_font_assets)
unset(_vx9_font_asset)
unset(_vx9_font_file)
unset(_vx9_style)
