# Sources of the system library, listed per subsystem.

set(VX9_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/plugin/Parameters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/PluginProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorTarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorUndo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorLearn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcessorTimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/FontOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VX9Fonts.cpp)

set(VX9_DSP_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dsp/GainLaw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp/DriveTraits.cpp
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
    ${CMAKE_CURRENT_LIST_DIR}/learn/DriveEqWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/TraceSimulation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/ThresholdModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/MakeupModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/SourceProfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/learn/Decide.cpp)
set(VX9_STATE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/state/StateCodecs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/StateBlob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/Baselines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/LoudnessProfileReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/state/TargetRule.cpp)
set(VX9_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/ColourRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/LafGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/Drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorDrawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/VX9LookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/UiSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/EditorInput.cpp)
set(VX9_FEEDBACK_SOURCES)

set(VX9_SOURCES
    ${VX9_PLUGIN_SOURCES}
    ${VX9_DSP_SOURCES}
    ${VX9_LEARN_SOURCES}
    ${VX9_STATE_SOURCES}
    ${VX9_UI_SOURCES}
    ${VX9_FEEDBACK_SOURCES})
