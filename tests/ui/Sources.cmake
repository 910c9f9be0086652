list(APPEND VX9_TEST_SOURCES
    ui/ColourRulesTest.cpp
    ui/LafGeometryTest.cpp
    ui/EditorDrawingTest.cpp
    ui/LookAndFeelTest.cpp
    ui/RenderTest.cpp
    ui/UiSettingsTest.cpp
    ui/EditorLayoutTest.cpp
    ui/EditorInputTest.cpp
    ui/WidgetRulesTest.cpp
    ui/TooltipsTest.cpp
    ui/TargetMarkerTest.cpp
    ui/ChoiceChipsTest.cpp
    ui/VX9KnobTest.cpp
    ui/UserButtonAttachmentTest.cpp
    ui/FocusPassthroughContainerTest.cpp
    ui/WidgetPicturesTest.cpp
    ui/PluginEditorTest.cpp)
