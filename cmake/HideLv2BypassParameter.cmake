# Leaves the host's own enable control as the only bypass that an LV2 bundle's dsp.ttl offers.
#
#   cmake -DTTL_FILE=<bundle>/dsp.ttl -DPARAMETER=<parameter id> -P HideLv2BypassParameter.cmake
#
# JUCE 7.0.5's LV2 export writes the plug-in's bypass parameter twice: as the lv2:enabled control
# port that every LV2 host drives with its own bypass switch, and as an ordinary parameter
# (patch:writable and patch:readable). Its LV2 wrapper then copies the enabled port into the
# bypass parameter before every block, so a host that offers both shows two bypass switches of
# which only its own does anything: the other one is overwritten a block later.
#
# This step takes the parameter out of what a host is offered: its entries in the patch:writable
# and patch:readable lists and its lv2:Parameter description. The plug-in keeps the parameter
# (its state still saves it, other formats still show it), and in an LV2 host it follows the
# enabled port as before. Nothing else in the bundle refers to it: manifest.ttl's preset holds a
# program number, and the saved state is one string property.
#
# Idempotent: a file without the parameter is left alone, and the file is written only when
# something changed. The parameter is hidden only while the enabled port is there to stand in for
# it; that port missing, lists written in another form or any reference to the parameter left
# over stop the build: the export changed and this script must be looked at again. CMake only,
# no other interpreter.

cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL_FILE OR NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "HideLv2BypassParameter: no dsp.ttl at '${TTL_FILE}'")
endif()
# JUCE writes a parameter's IRI as its escaped id; the ids of this plug-in need no escaping.
if(NOT DEFINED PARAMETER OR NOT PARAMETER MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "HideLv2BypassParameter: PARAMETER must be a parameter id, not '${PARAMETER}'")
endif()

set(_name "plug:${PARAMETER}")
# The name as a whole word: followed by white space or Turtle punctuation, so that a parameter
# whose id merely starts with the same letters is not taken for it.
set(_reference "plug:${PARAMETER}[ \t\n,;.]")

file(READ "${TTL_FILE}" original)
set(text "${original}")

if(NOT text MATCHES "lv2:designation lv2:enabled ;")
    message(FATAL_ERROR "HideLv2BypassParameter: ${TTL_FILE} has no lv2:enabled port; hiding ${_name} "
                        "would leave hosts without a bypass")
endif()

# Drops the parameter from one property list of the plug-in, written by JUCE as
#   "\tpatch:writable\n\t\tplug:a ,\n\t\tplug:b ;\n"
# A list left empty goes as a whole.
function(_vx9_drop_from_list predicate)
    string(FIND "${text}" "\t${predicate}\n" at)
    if(at EQUAL -1)
        return()
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" " ;\n" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "HideLv2BypassParameter: the ${predicate} list does not end")
    endif()
    math(EXPR end "${end} + 3")
    string(SUBSTRING "${rest}" 0 ${end} listText)
    string(SUBSTRING "${rest}" ${end} -1 after)

    string(REGEX MATCHALL "plug:[^ \t\n,;]+" entries "${listText}")
    string(JOIN " ,\n\t\t" joined ${entries})
    if(NOT listText STREQUAL "\t${predicate}\n\t\t${joined} ;\n")
        message(FATAL_ERROR "HideLv2BypassParameter: the ${predicate} list is not in the form this "
                            "script knows:\n${listText}")
    endif()

    list(REMOVE_ITEM entries "${_name}")
    if(entries)
        string(JOIN " ,\n\t\t" joined ${entries})
        set(listText "\t${predicate}\n\t\t${joined} ;\n")
    else()
        set(listText "")
    endif()
    set(text "${before}${listText}${after}" PARENT_SCOPE)
endfunction()

_vx9_drop_from_list("patch:writable")
_vx9_drop_from_list("patch:readable")

# The description: one blank-line separated block "plug:<id>\n\ta lv2:Parameter ;\n ... .\n\n".
string(FIND "${text}" "\n\n${_name}\n" at)
if(NOT at EQUAL -1)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(FIND "${rest}" "\n\n" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "HideLv2BypassParameter: the description of ${_name} does not end")
    endif()
    math(EXPR end "${end} + 2")
    string(SUBSTRING "${rest}" 0 ${end} block)
    string(SUBSTRING "${rest}" ${end} -1 after)
    # Exactly one statement, about a parameter: it starts as one and its only " .\n" ends it.
    string(REGEX MATCHALL " \\.\n" statementEnds "${block}")
    list(LENGTH statementEnds statements)
    if(NOT block MATCHES "^${_name}\n\ta lv2:Parameter ;\n" OR NOT block MATCHES " \\.\n\n$"
       OR NOT statements EQUAL 1)
        message(FATAL_ERROR "HideLv2BypassParameter: the description of ${_name} is not in the form "
                            "this script knows:\n${block}")
    endif()
    set(text "${before}${after}")
endif()

if(text MATCHES "${_reference}")
    message(FATAL_ERROR "HideLv2BypassParameter: ${TTL_FILE} still refers to ${_name} after its "
                        "description and list entries were taken out")
endif()

if(NOT text STREQUAL original)
    file(WRITE "${TTL_FILE}" "${text}")
    message(STATUS "HideLv2BypassParameter: ${_name} left to the host's enable control")
endif()
