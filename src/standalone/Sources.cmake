# The Standalone application's shell: the application class that the framework's standalone
# client starts (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP, cmake/Library.cmake) around its window.
set(VX9_STANDALONE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GraphicalDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneApp.cpp)

target_sources(VX9_Standalone PRIVATE ${VX9_STANDALONE_SOURCES})
set_source_files_properties(${VX9_STANDALONE_SOURCES} PROPERTIES COMPILE_OPTIONS "${VX9_WARNING_OPTIONS}")
target_include_directories(VX9_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/src)
