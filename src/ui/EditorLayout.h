#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vx9ui
{
/** Every design-space rectangle and point of the editor that more than one function needs, in
    units of the 960 x 540 design. makeEditorLayout fills it; paint, the mouse handlers and the
    timer read it. */
struct EditorLayout
{
    juce::Point<int> brandPos;    ///< the maker's name, top left (baseline)
    juce::Point<int> titleCentre; ///< centre x and baseline y of the title
    juce::Rectangle<int> helpButton, undoButton, redoButton;
    juce::Rectangle<int> bypassButton; ///< the BYPASS chip at the right end of the title row
    juce::Rectangle<int> leftPanel, rightPanel, bottomPanel;
    juce::Point<int> compressorTitlePos, driveTitlePos, outputTitlePos;
    juce::Point<int> driveDividerStart, driveDividerEnd;
    juce::Point<int> meterCentre; ///< centre of the gain-reduction meter and the TARGET marker
    int meterFaceRadius = 120;
    int markerRadius = 106; ///< the gain-reduction arc and the marker's track
    int scaleRadius = 88;   ///< the scale numbers
    juce::Rectangle<int> learnButton;
    juce::Point<int> targetReadoutPos;
    juce::Rectangle<int> hintRect;
    int hintBaseline = 290;
    int hintLineStep = 14;
    juce::Rectangle<int> meterRing; ///< repainted every timer tick
    /** The BYPASSED badge while the plug-in is bypassed: on the meter face, between the scale's
        10 and the gain-reduction readout. */
    juce::Rectangle<int> bypassBadge;
    juce::Rectangle<int> sourceButton;
    std::array<juce::Rectangle<int>, 4> characterCells;
    juce::Rectangle<int> autoReleaseButton, driveSwitch;
    std::array<juce::Rectangle<int>, 4> driveTypeCells; ///< 2 x 2
    juce::Rectangle<int> autoGainButton;
    juce::Rectangle<int> historyPlot, rangeBadge;
    juce::Rectangle<int> inMeterBar, outMeterBar, inClipLed, outClipLed;
    juce::Point<int> inLabelPos, outLabelPos;
};

/** The layout for a maker's name of brandWidth units (the help button sits after it). */
EditorLayout makeEditorLayout (int brandWidth);

/** One rotary control of the editor. */
struct KnobSpec
{
    const juce::ParameterID* parameter;
    const char* caption; ///< drawn under the knob
    const char* unit;    ///< drawn under the value by the look and feel
    int decimals;        ///< the look and feel's decimal code
    bool inDriveLayer;   ///< faded with the drive section
    juce::Point<int> centre;
    int radius;
};

/** The eight knobs in construction order: threshold, ratio, attack, release, knee, mix, output,
    drive amount. */
const std::array<KnobSpec, 8>& knobTable();
/** A knob's bounds: the square of side 2 x radius + 20 around its centre. */
juce::Rectangle<int> knobBounds (juce::Point<int> centre, int radius) noexcept;
/** Where a knob's caption is anchored: 24 units below its rim. */
juce::Point<int> knobLabelPos (juce::Point<int> centre, int radius) noexcept;

/** The TARGET marker's bounds: its track and 28 units of handle around it. */
juce::Rectangle<int> targetMarkerBounds (juce::Point<int> centre, int radius) noexcept;

/** How the design maps onto a window: one uniform scale, centred, with equal bars on the long
    sides when the window is not 16:9. */
struct DesignMapping
{
    float scale = 1.0f;
    juce::AffineTransform transform;
};
DesignMapping designMappingFor (int width, int height) noexcept;

/** The pixels a design rectangle covers, for partial repaints: the smallest integer rectangle
    around its mapped corners, grown by 2 pixels on every side. */
juce::Rectangle<int> toPixels (const juce::AffineTransform& designTransform, juce::Rectangle<int> design) noexcept;
} // namespace vx9ui
