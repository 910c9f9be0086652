# Fails unless PROGRAM needs no X11, GL or font library (readelf's NEEDED entries) and defines no
# symbol of JUCE's window code (nm): what a program of the layers without window code must be.
#
#   cmake -DPROGRAM=... -DREADELF=readelf -DNM=nm -P CheckHeadless.cmake

foreach(_arg PROGRAM READELF NM)
    if(NOT DEFINED ${_arg})
        message(FATAL_ERROR "CheckHeadless.cmake: ${_arg} is not set")
    endif()
endforeach()

execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" _needed "${_dynamic}")
if(NOT _needed)
    message(FATAL_ERROR "readelf lists no NEEDED entries for ${PROGRAM}: the check reads nothing")
endif()
foreach(_entry IN LISTS _needed)
    if(_entry MATCHES "\\[(libX[^]]*|libxcb[^]]*|libGL[^]]*|libfreetype[^]]*|libfontconfig[^]]*|libasound[^]]*)\\]")
        message(FATAL_ERROR "${PROGRAM} needs ${CMAKE_MATCH_1}")
    endif()
endforeach()

execute_process(COMMAND "${NM}" --demangle --defined-only "${PROGRAM}" OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
if(NOT _symbols MATCHES "juce::String::")
    message(FATAL_ERROR "nm finds no JUCE symbol in ${PROGRAM}: the check reads nothing")
endif()
if(_symbols MATCHES "juce::(Component|Graphics|Image|Desktop|LookAndFeel|XWindowSystem|AudioProcessor)::[^\n]*")
    message(FATAL_ERROR "${PROGRAM} holds JUCE window or plug-in code: ${CMAKE_MATCH_0}")
endif()
list(LENGTH _needed _count)
message(STATUS "${PROGRAM}: ${_count} libraries needed, none of them X11, GL, fonts or ALSA; no JUCE window code")
