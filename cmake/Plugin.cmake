# Plug-in wrappers. Debian's JUCE 7.0.5 writes a broken LV2 export; both faults are mended here.

# 1. JUCE defines JucePlugin_LV2URI as the product name before it reads LV2URI, so the binary's
#    descriptor would not match the TTL. Define it on the wrapper ourselves.
target_compile_definitions(VX9_LV2 PUBLIC JucePlugin_LV2URI="${VX9_LV2_URI}")

# 2. Choice parameters are exported with their range in plain units (0..N-1) but with scale
#    points at normalised values (i / (N-1)). Rewrite the scale points to plain indices after
#    JUCE's helper has written dsp.ttl (POST_BUILD commands run in the order they were added).
add_custom_command(TARGET VX9_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL_FILE=$<TARGET_FILE_DIR:VX9_LV2>/dsp.ttl
            -P ${CMAKE_SOURCE_DIR}/cmake/FixLv2ScalePoints.cmake
    VERBATIM)

set(VX9_LV2_BUNDLE_DIR "$<TARGET_FILE_DIR:VX9_LV2>")
