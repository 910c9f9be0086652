# Completes what JUCE 7.0.5 writes about the plug-in in an LV2 bundle, for what hosts show of it.
#
#   cmake -DBUNDLE_DIR=<bundle> -DVERSION=<major.minor.patch> -DSUMMARY=<one sentence>
#         -DINTEGER_PARAMETERS=<id;id...> -P DescribeLv2Plugin.cmake
#
# - The class: JUCE types every effect plain lv2:Plugin, so hosts file it under "Plugin" instead
#   of with the compressors. It becomes lv2:CompressorPlugin (a dynamics plug-in).
# - The version: JUCE writes the second-last and last parts of "1.0.0" as the LV2 minor and micro
#   versions, 0.0. LV2 reads a minor version of zero, and any odd minor or micro version, as a
#   development build that hosts should hide. A release major.minor.patch is written as the even
#   minor version 2 * (100 * major + minor) and the even micro version 2 * patch, which grow with
#   every release.
# - The summary: doap:description carries only the product's full name; SUMMARY goes beside it as
#   the plug-in's rdfs:comment, which hosts show as its description.
# - Integer parameters: JUCE describes a parameter as a float, or as a list of choices labelled with
#   its texts at export time when it is discrete. A parameter that counts items and names them by
#   what else is set (Detail names the current source's nuances) is neither: each id in
#   INTEGER_PARAMETERS gets an integer range (atom:Int) and lv2:integer and loses the labels, so
#   hosts step it through its numbers; the plug-in reads any numeric atom.
# - The maintainer: JUCE writes an empty foaf:mbox <> when the maker gives no e-mail address,
#   which a Turtle reader resolves to the file's own address. It goes.
# - manifest.ttl: JUCE lists each program as a preset; the plug-in's one program has no name and
#   holds nothing, so hosts would list a nameless preset that does nothing. Nameless presets go.
#
# Idempotent: a bundle already described is left alone, and a file is written only when something
# changed. Text in a form this script does not know stops the build: the export changed and this
# script must be looked at again. CMake only, no other interpreter.

cmake_minimum_required(VERSION 3.22)

set(_kPluginClass "lv2:CompressorPlugin")

foreach(_file dsp.ttl manifest.ttl)
    if(NOT DEFINED BUNDLE_DIR OR NOT EXISTS "${BUNDLE_DIR}/${_file}")
        message(FATAL_ERROR "DescribeLv2Plugin: no ${_file} in '${BUNDLE_DIR}'")
    endif()
endforeach()
if(NOT DEFINED VERSION OR NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "DescribeLv2Plugin: VERSION must be major.minor.patch, not '${VERSION}'")
endif()
math(EXPR _minorVersion "2 * (100 * ${CMAKE_MATCH_1} + ${CMAKE_MATCH_2})")
math(EXPR _microVersion "2 * ${CMAKE_MATCH_3}")
if(NOT DEFINED SUMMARY OR SUMMARY STREQUAL "" OR SUMMARY MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "DescribeLv2Plugin: SUMMARY must be one line of text without quotes or "
                        "backslashes, not '${SUMMARY}'")
endif()

set(_dspFile "${BUNDLE_DIR}/dsp.ttl")
set(_manifestFile "${BUNDLE_DIR}/manifest.ttl")
file(READ "${_dspFile}" _dspOriginal)
file(READ "${_manifestFile}" _manifestOriginal)
set(text "${_dspOriginal}")

# Replaces the one match of a regular expression in `text` by a replacement, or stops the build
# naming what was looked for.
function(_vx9_replace_once pattern replacement what)
    # Matches are counted by marking them: a match's own semicolons would split a list of them.
    string(REGEX REPLACE "${pattern}" "@VX9_MATCH@" marked "${text}")
    string(REGEX MATCHALL "@VX9_MATCH@" marks "${marked}")
    list(LENGTH marks count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "DescribeLv2Plugin: ${count} matches for ${what} in ${_dspFile}, "
                            "where the script expects one")
    endif()
    string(REGEX REPLACE "${pattern}" "${replacement}" text "${text}")
    set(text "${text}" PARENT_SCOPE)
endfunction()

# The plug-in's own statement: "\ta lv2:Plugin ;\n\tdoap:name ..." (or already described).
if(NOT text MATCHES "\n\ta lv2:Plugin , ${_kPluginClass} ;\n\tdoap:name ")
    _vx9_replace_once("\n\ta lv2:Plugin ;\n\tdoap:name " "\n\ta lv2:Plugin , ${_kPluginClass} ;\n\tdoap:name "
                      "the plug-in's type")
endif()

_vx9_replace_once("\n\tlv2:minorVersion [0-9]+ ;\n" "\n\tlv2:minorVersion ${_minorVersion} ;\n" "lv2:minorVersion")
_vx9_replace_once("\n\tlv2:microVersion [0-9]+ ;\n" "\n\tlv2:microVersion ${_microVersion} ;\n" "lv2:microVersion")

# The summary goes right after the description; an earlier summary is replaced.
string(REGEX REPLACE "\n\trdfs:comment \"[^\"\n]*\" ;\n" "\n" text "${text}")
_vx9_replace_once("(\n\tdoap:description \"[^\"\n]*\" ;\n)" "\\1\trdfs:comment \"${SUMMARY}\" ;\n"
                  "doap:description")

string(REPLACE "\t\tfoaf:mbox <> ;\n" "" text "${text}")

foreach(_id IN LISTS INTEGER_PARAMETERS)
    if(NOT _id MATCHES "^[A-Za-z0-9_]+$")
        message(FATAL_ERROR "DescribeLv2Plugin: '${_id}' in INTEGER_PARAMETERS is not a parameter id")
    endif()
    # The parameter's block: "plug:<id>\n\ta lv2:Parameter ;\n ... .\n\n".
    string(FIND "${text}" "\nplug:${_id}\n\ta lv2:Parameter ;\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "DescribeLv2Plugin: no description of plug:${_id} in ${_dspFile}")
    endif()
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" " .\n\n" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "DescribeLv2Plugin: the description of plug:${_id} does not end")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} block)
    string(SUBSTRING "${rest}" ${end} -1 after)
    # A discrete parameter comes as a list of choices labelled with its texts at export time;
    # an integer's texts may change while it runs (Detail names the current source's nuances),
    # so the labels go and the number stays.
    string(FIND "${block}" "\t ;\n\tlv2:portProperty lv2:enumeration ;\n\tlv2:scalePoint [" points)
    if(NOT points EQUAL -1)
        string(SUBSTRING "${block}" 0 ${points} block)
    endif()
    if(block MATCHES "\trdfs:range atom:Float ;\n" AND block MATCHES "\tlv2:maximum [-0-9]+$")
        string(REPLACE "\trdfs:range atom:Float ;\n" "\trdfs:range atom:Int ;\n" block "${block}")
        string(APPEND block " ;\n\tlv2:portProperty lv2:integer")
    elseif(NOT block MATCHES "\trdfs:range atom:Int ;\n.*\tlv2:portProperty lv2:integer$")
        message(FATAL_ERROR "DescribeLv2Plugin: the description of plug:${_id} is not in the form "
                            "this script knows:\n${block}")
    endif()
    set(text "${before}${block}${after}")
endforeach()

# manifest.ttl: drop each preset block whose label is empty.
set(manifest "${_manifestOriginal}")
string(REGEX REPLACE "\n<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state \\[[^]\n]*\\] \\.\n"
                     "" manifest "${manifest}")
if(manifest MATCHES "rdfs:label \"\"")
    message(FATAL_ERROR "DescribeLv2Plugin: ${_manifestFile} still has a nameless entry in a form "
                        "this script does not know")
endif()

if(NOT text STREQUAL _dspOriginal)
    file(WRITE "${_dspFile}" "${text}")
    message(STATUS "DescribeLv2Plugin: ${_kPluginClass}, version ${_minorVersion}.${_microVersion}, "
                   "summary, integer parameters: ${INTEGER_PARAMETERS}")
endif()
if(NOT manifest STREQUAL _manifestOriginal)
    file(WRITE "${_manifestFile}" "${manifest}")
    message(STATUS "DescribeLv2Plugin: nameless presets taken out of manifest.ttl")
endif()
