# Writes OUTPUT: the JUCE source SOURCE with the patches PATCHES (a list, applied in its order) applied
# by PATCH_EXECUTABLE (GNU patch).
#
#   cmake -DSOURCE=... "-DPATCHES=first.patch;second.patch" -DOUTPUT=... -DPATCH_EXECUTABLE=... -P PatchJuceSource.cmake
#
# Debian's JUCE sources end their lines with CR LF; the patches in cmake/patches are kept with
# plain LF endings so that they read as ordinary diffs, so the source's endings are made LF first.
# Every hunk must apply exactly (no fuzz): a JUCE whose source differs from the one a patch was
# written for stops the build, and OUTPUT is then not written, so the next build tries again.

foreach(_arg SOURCE PATCHES OUTPUT PATCH_EXECUTABLE)
    if(NOT DEFINED ${_arg})
        message(FATAL_ERROR "PatchJuceSource.cmake: ${_arg} is not set")
    endif()
endforeach()

get_filename_component(_name "${OUTPUT}" NAME)
set(_work "${OUTPUT}.work")
file(REMOVE_RECURSE "${_work}")
file(MAKE_DIRECTORY "${_work}")

file(READ "${SOURCE}" _text)
string(REPLACE "\r\n" "\n" _text "${_text}")
file(WRITE "${_work}/current" "${_text}")

foreach(_patch IN LISTS PATCHES)
    execute_process(
        COMMAND "${PATCH_EXECUTABLE}" --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=${_work}/rejected --output=${_work}/${_name} ${_work}/current ${_patch}
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _log
        ERROR_VARIABLE _log)

    if(NOT _result EQUAL 0)
        set(_rejected "")
        if(EXISTS "${_work}/rejected")
            file(READ "${_work}/rejected" _rejected)
        endif()
        file(REMOVE_RECURSE "${_work}")
        message(FATAL_ERROR "${_patch} does not apply to ${SOURCE}; the JUCE there is not the one it was "
                            "written for (7.0.5):\n${_log}\n${_rejected}")
    endif()
    # The next patch applies to what this one wrote.
    file(RENAME "${_work}/${_name}" "${_work}/current")
endforeach()

file(RENAME "${_work}/current" "${OUTPUT}")
file(REMOVE_RECURSE "${_work}")
