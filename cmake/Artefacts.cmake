# Where the build puts what a user installs, for scripts/install.sh: the LV2 and VST3 bundles and
# the vx9 tool. The paths depend on the build type, which only CMake knows, so they are written
# at generation time into <build>/vx9-artefacts.sh as shell variables.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vx9-artefacts.sh CONTENT
"# Written by CMake (cmake/Artefacts.cmake): what scripts/install.sh installs from this build.
vx9_lv2_bundle='$<TARGET_FILE_DIR:VX9_LV2>'
vx9_vst3_bundle='${VX9_VST3_BUNDLE_DIR}'
vx9_tool='$<TARGET_FILE:vx9_cli>'
vx9_lv2_uri='${VX9_LV2_URI}'
")
