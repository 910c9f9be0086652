# Sources of the system's libraries, listed per subsystem (cmake/Library.cmake makes a library
# of each).

set(VX9_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/plugin/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/PluginProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorTarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorUndo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorLearn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorTimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorMeters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProfileHandoff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/StateRepair.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/LearnRun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/OfflineLearn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ParameterTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VX9Fonts.cpp)

# Parts of JUCE 8 that the editor uses, for JUCE 7.
set(VX9_COMPAT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/compat/FontOptions.cpp)

set(VX9_DSP_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dsp/GainLaw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/DriveTraits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/HalfBandOversampler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/AntialiasedCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/MagnetisationTape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/DriveStage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/DrivePath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/Loudness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/TruePeakDetector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/CompressorCore.cpp)

set(VX9_LEARN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/learn/NuanceNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/LearnCapture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/LevelTrace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/LearnAnalyzer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/OfflineRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/SteppedRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/DriveEqRenders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/DriveEqWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/TraceSimulation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/ThresholdModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/MakeupModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/SourceProfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/Decide.cpp)
set(VX9_STATE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/state/StateCodecs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/StateBlob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/HostStateFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/Baselines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/LoudnessProfileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/TargetRule.cpp)
set(VX9_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/ColourRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/LafGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/Drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorDrawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/TextFit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/MeterOpening.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/VX9LookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/UiSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorInput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/SourceMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/HelpMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/WidgetRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/Tooltips.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/TargetMarker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorTooltipWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/ChoiceChips.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/VX9Knob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/KnobUndoBridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/UserButtonAttachment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/FocusPassthroughContainer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorConstrainer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/PluginEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorPaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorMenus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/FeedbackDialog.cpp)
set(VX9_FEEDBACK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/feedback/JsonGate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/StreamWatchdog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/HttpPost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/PinnedThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/ServiceAddress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/FeedbackExchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback/FeedbackSender.cpp)

# The plug-in's entry points (createPluginFilter, and the processor's createEditor), linked as an
# object into every program that holds a processor.
set(VX9_ENTRY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/PluginEntry.cpp)
