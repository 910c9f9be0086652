# Mends the scale points that JUCE 7.0.5 writes for enumerated parameters in an LV2 bundle's dsp.ttl.
#
#   cmake -DTTL_FILE=<bundle>/dsp.ttl -P FixLv2ScalePoints.cmake
#
# JUCE writes a choice parameter's range in plain units (lv2:minimum 0, lv2:maximum N-1) but each
# lv2:scalePoint's rdf:value as the normalised value i / (N-1). A host that offers the labels sends
# the scale point's value as a plain value, so "FET" (0.666667 of 0..3) would select item 1. Each
# scale point i of an enumerated parameter is rewritten to the plain value i.
#
# Idempotent: scale points already at 0, 1, ..., N-1 are left alone, and the file is written only
# when something changed. Two-item lists on 0..1 (the toggles) read the same either way. Anything
# else (a range that is not 0..N-1, values in neither form) stops the build: the export changed and
# this script must be looked at again. CMake only, no other interpreter.

cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED TTL_FILE OR NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "FixLv2ScalePoints: no dsp.ttl at '${TTL_FILE}'")
endif()

# Fixed-point arithmetic in units of 1e-9, since math(EXPR) knows only 64-bit integers.
set(_kScale 1000000000)
# Largest distance from i / (N-1), in 1e-9 units, for a written value to count as normalised. JUCE
# prints six significant digits (error below 5e-7); neighbouring items lie at least 1e-4 apart.
set(_kNormalisedTolerance 10000)

# A decimal number ("-12", "0.0833333") as an integer number of 1e-9 units.
function(_vx9_to_nano text out)
    if(NOT text MATCHES "^(-?)([0-9]+)(\\.([0-9]*))?$")
        message(FATAL_ERROR "FixLv2ScalePoints: cannot read the number '${text}' in ${TTL_FILE}")
    endif()
    set(sign "${CMAKE_MATCH_1}")
    set(whole "${CMAKE_MATCH_2}")
    string(SUBSTRING "${CMAKE_MATCH_4}000000000" 0 9 fraction)
    string(REGEX REPLACE "^0+([0-9])" "\\1" whole "${whole}")
    string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
    math(EXPR value "${sign}(${whole} * ${_kScale} + ${fraction})")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# Rewrites the scale points of one parameter's block; sets out to the (possibly unchanged) block.
function(_vx9_fix_block block out)
    set(${out} "${block}" PARENT_SCOPE)
    if(NOT block MATCHES "lv2:scalePoint" OR NOT block MATCHES "lv2:enumeration")
        return()
    endif()

    string(REGEX MATCH "^[^ \t\n]+" name "${block}")
    if(NOT block MATCHES "lv2:minimum ([-0-9.]+)")
        message(FATAL_ERROR "FixLv2ScalePoints: ${name} has scale points but no lv2:minimum")
    endif()
    _vx9_to_nano("${CMAKE_MATCH_1}" minimum)
    if(NOT block MATCHES "lv2:maximum ([-0-9.]+)")
        message(FATAL_ERROR "FixLv2ScalePoints: ${name} has scale points but no lv2:maximum")
    endif()
    _vx9_to_nano("${CMAKE_MATCH_1}" maximum)

    string(REGEX MATCHALL "rdf:value [^ \t\n;]+" points "${block}")
    list(LENGTH points count)
    if(count LESS 2)
        return()
    endif()
    math(EXPR last "${count} - 1")
    math(EXPR expectedMaximum "${last} * ${_kScale}")
    if(NOT minimum EQUAL 0 OR NOT maximum EQUAL expectedMaximum)
        message(FATAL_ERROR "FixLv2ScalePoints: ${name} has ${count} scale points but its range is "
                            "not 0 to ${last}")
    endif()

    # Classify the written values: already plain (i), or normalised (i / (N-1)), item by item.
    set(isPlain TRUE)
    set(isNormalised TRUE)
    set(index 0)
    foreach(point IN LISTS points)
        string(REPLACE "rdf:value " "" text "${point}")
        _vx9_to_nano("${text}" value)
        math(EXPR plain "${index} * ${_kScale}")
        math(EXPR normalised "(${index} * ${_kScale} + ${last} / 2) / ${last}")
        math(EXPR distance "${value} - ${normalised}")
        if(distance LESS 0)
            math(EXPR distance "-(${distance})")
        endif()
        if(NOT value EQUAL plain)
            set(isPlain FALSE)
        endif()
        if(distance GREATER _kNormalisedTolerance)
            set(isNormalised FALSE)
        endif()
        math(EXPR index "${index} + 1")
    endforeach()

    if(isPlain)
        return()
    endif()
    if(NOT isNormalised)
        message(FATAL_ERROR "FixLv2ScalePoints: the scale points of ${name} (${points}) are neither "
                            "plain indices nor normalised values")
    endif()

    # Rebuild the block with the i-th "rdf:value <number>" replaced by "rdf:value i".
    set(rest "${block}")
    set(result "")
    set(index 0)
    while(TRUE)
        string(FIND "${rest}" "rdf:value " at)
        if(at EQUAL -1)
            break()
        endif()
        math(EXPR at "${at} + 10")
        string(SUBSTRING "${rest}" 0 ${at} head)
        string(SUBSTRING "${rest}" ${at} -1 rest)
        string(REGEX MATCH "^[^ \t\n;]+" number "${rest}")
        string(LENGTH "${number}" length)
        string(SUBSTRING "${rest}" ${length} -1 rest)
        string(APPEND result "${head}${index}")
        math(EXPR index "${index} + 1")
    endwhile()
    string(APPEND result "${rest}")

    set(${out} "${result}" PARENT_SCOPE)
    set(_vx9_fixed "${_vx9_fixed} ${name}" PARENT_SCOPE)
endfunction()

file(READ "${TTL_FILE}" original)

# JUCE separates the parameter blocks by blank lines; handle the file one block at a time.
set(rest "${original}")
set(fixed "")
set(_vx9_fixed "")
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n\n" at)
    if(at EQUAL -1)
        set(block "${rest}")
        set(rest "")
    else()
        math(EXPR at "${at} + 2")
        string(SUBSTRING "${rest}" 0 ${at} block)
        string(SUBSTRING "${rest}" ${at} -1 rest)
    endif()
    _vx9_fix_block("${block}" block)
    string(APPEND fixed "${block}")
endwhile()

if(NOT fixed STREQUAL original)
    file(WRITE "${TTL_FILE}" "${fixed}")
    message(STATUS "FixLv2ScalePoints: plain scale points for${_vx9_fixed}")
endif()
