// The editor as a frame: its parts and layers, the design transform and layout, the window size
// and its settings, the shortcuts and mouse handling on its own surface, and the refresh timer.

#include "ui/PluginEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/UserEditScope.h"
#include "ui/FeedbackDialog.h"
#include "ui/StyleProperties.h"
#include "ui/Tooltips.h"
#include "ui/UiSettings.h"

namespace
{
/** The knobs turn through 270 degrees, from 225 to 495 (clockwise from 12 o'clock). */
constexpr float kRotaryStart = 1.25f * juce::MathConstants<float>::pi;
// Kept above the start, so the sweep runs clockwise from 225 degrees through 12 o'clock to 495,
// which is 135 past a full turn.
constexpr float kRotaryEnd = 2.75f * juce::MathConstants<float>::pi;
// The same 60 x 22 as the large knob's box in vx9laf; every knob starts with it in setupKnob.
constexpr int kKnobTextBoxWidth = 60;
constexpr int kKnobTextBoxHeight = 22;

/** Text sizes of the chip rows. */
constexpr float kDriveTypeChipPt = 11.0f;
constexpr float kCharacterChipPt = 10.5f;
// The float sizes go to ChoiceChips; these doubles are stored as kChipProp values, held in a var,
// on single toggle buttons.
constexpr double kAutoGainChipPt = 10.0;
constexpr double kAutoReleaseChipPt = 11.0;
constexpr double kBypassChipPt = 10.0;

/** The texts a knob's value editor must have room for: its parameter's own texts at the ends of
    its range and at its default, where the widest ones lie. */
juce::var widestValueTexts (const juce::RangedAudioParameter& parameter)
{
    juce::Array<juce::var> texts;
    // A maximum length of 0 leaves each text uncut, so the measured width is the real one.
    for (const float normalised : { 0.0f, 1.0f, parameter.getDefaultValue() })
        texts.add (parameter.getText (normalised, 0));
    // Returned as a var array so that it can be stored in the knob's properties under
    // kKnobTextsProp.
    return texts;
}

/** Parameter changes smaller than this (normalised) are no change. */
constexpr float kParamEpsilon = 1.0e-6f;
} // namespace

VX9AudioProcessorEditor::VX9AudioProcessorEditor (VX9AudioProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    // Set before any child exists; the children inherit the editor's look and feel, so each draws
    // with lnf from its first paint.
    setLookAndFeel (&lnf);
    // Each layer's children are added back to front, which is also their focus order.
    addLayers();
    addKnobs();
    addDriveControls();
    addAutoSwitches();
    addLearnControls();
    // Must run before setUpWindow, which sizes the window from openedWidth; it also reads the
    // history plot's range.
    loadWindowSettings();
    addCharacterChips();
    addUndoRedo();
    addBypassSwitch();
    addHelpButton();

    // The controls and the display start from the processor's present state.
    updateSourceButtonText();
    syncLearnButton();
    syncModeState();
    lastTickMs = nowMs();

    // Comes after every control is added: setSize calls resized, which places the controls and
    // builds the layout that the timer and mouse handlers read.
    setUpWindow();
    // Started last, so the first tick finds the layout built.
    startTimer (kTimerPeriodMs);
}

VX9AudioProcessorEditor::~VX9AudioProcessorEditor()
{
    // Stopped first, so that no tick runs while the editor is being taken apart.
    stopTimer();
    // A drag that the window's closing cut short leaves no gesture open.
    processor.abandonUserGestures();
    // Cleared before the lnf member is destroyed, so that no component is left pointing at it.
    setLookAndFeel (nullptr);
    // The width is stored only if it differs from the opening width, so a window left at its size
    // writes nothing to the settings.
    if (getWidth() != openedWidth)
        vx9ui::EditorSize::storeWidth (*vx9ui::UiSettings::open(), getWidth());
}

void VX9AudioProcessorEditor::addLayers()
{
    // The root layer carries the design transform; the controls fade as one layer, the drive's
    // controls as one within it.
    addAndMakeVisible (rootLayer);
    rootLayer.addAndMakeVisible (controlLayer);
    controlLayer.addAndMakeVisible (driveLayer);
}

void VX9AudioProcessorEditor::addKnobs()
{
    // rows and the knob table are matched by index; each spec decides whether its knob fades with
    // the drive layer or the control layer.
    const auto& table = vx9ui::knobTable();
    for (size_t i = 0; i < rows.size(); ++i)
        setupKnob (rows[i], table[i],
                   table[i].inDriveLayer ? static_cast<juce::Component&> (driveLayer) : controlLayer);
}

void VX9AudioProcessorEditor::addDriveControls()
{
    controlLayer.addAndMakeVisible (driveSwitch);
    // A style property that the look and feel reads to pick how this toggle is drawn.
    driveSwitch.getProperties().set (vx9laf::kSwitchProp, true);
    attachButton (driveSwitch, IDs::driveOn, driveSwitchAttachment);
    // The drive type chips sit in the drive layer, so they fade with the drive's other controls.
    addChips (driveTypeChips, IDs::driveType, { "TUBE", "XFMR", "TAPE", "FET" }, kDriveTypeChipPt, vx9tips::driveType(),
              driveLayer);
}

void VX9AudioProcessorEditor::addAutoSwitches()
{
    controlLayer.addAndMakeVisible (autoGainButton);
    autoGainButton.getProperties().set (vx9laf::kChipProp, kAutoGainChipPt);
    attachButton (autoGainButton, IDs::autoMakeup, autoGainAttachment);
    controlLayer.addAndMakeVisible (autoReleaseButton);
    autoReleaseButton.getProperties().set (vx9laf::kChipProp, kAutoReleaseChipPt);
    attachButton (autoReleaseButton, IDs::autoRelease, autoReleaseAttachment);
}

void VX9AudioProcessorEditor::addLearnControls()
{
    controlLayer.addAndMakeVisible (learnButton);
    controlLayer.addAndMakeVisible (targetMarker);
    targetMarker.tooltip = vx9tips::tooltip (vx9tips::target(), 0);
    targetMarker.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click runs learnClicked without flipping the button's own toggle state.
    learnButton.setClickingTogglesState (false);
    learnButton.getProperties().set (vx9laf::kLearnProp, true);
    learnButton.onClick = [this] { learnClicked(); };

    controlLayer.addAndMakeVisible (sourceButton);
    sourceButton.getProperties().set (vx9laf::kDropProp, true);
    sourceButton.onClick = [this] { showSourceMenu(); };
}

void VX9AudioProcessorEditor::loadWindowSettings()
{
    auto settings = vx9ui::UiSettings::open();
    historyRangeDb = vx9ui::HistoryRangeStore::load (*settings);
    openedWidth = vx9ui::EditorSize::openingWidth (*settings);
}

void VX9AudioProcessorEditor::addCharacterChips()
{
    addChips (characterChips, IDs::character, { "AUTO", "OPTO", "FET", "VCA" }, kCharacterChipPt, vx9tips::character(),
              controlLayer);
}

void VX9AudioProcessorEditor::addUndoRedo()
{
    for (auto* arrow : { &undoButton, &redoButton })
    {
        rootLayer.addAndMakeVisible (*arrow);
        // The arrows never take the keyboard focus, so a click on one leaves the focus where it
        // was.
        arrow->setWantsKeyboardFocus (false);
    }
    undoButton.getProperties().set (vx9laf::kArrowProp, (int) vx9laf::kArrowUndo);
    redoButton.getProperties().set (vx9laf::kArrowProp, (int) vx9laf::kArrowRedo);
    undoButton.setTooltip ("Undo");
    redoButton.setTooltip ("Redo");
    undoButton.setTitle ("Undo");
    redoButton.setTitle ("Redo");
    // The enabled states are refreshed at once instead of waiting for the next tick.
    undoButton.onClick = [this] {
        processor.undo();
        refreshUndoButtons();
    };
    redoButton.onClick = [this] {
        processor.redo();
        refreshUndoButtons();
    };
    // Their first enabled state, before the timer first refreshes it.
    undoButton.setEnabled (processor.canUndo());
    redoButton.setEnabled (processor.canRedo());
}

void VX9AudioProcessorEditor::addBypassSwitch()
{
    // offersBypassSwitch is false only for LV2, which then gets no bypass control in the editor.
    if (! offersBypassSwitch (processor.wrapperType))
        return;

    // Outside the control layer: it keeps its full strength while the controls fade.
    rootLayer.addAndMakeVisible (bypassButton);
    bypassButton.getProperties().set (vx9laf::kChipProp, kBypassChipPt);
    bypassButton.setTooltip (vx9tips::tooltip (vx9tips::header(), vx9tips::kBypassTip));
    // Bypass changes are not recorded as undo steps.
    attachButton (bypassButton, IDs::bypass, bypassAttachment, UserButtonAttachment::Undo::notRecorded);
    // The fade and the badge follow the click at once rather than on the next tick.
    bypassButton.onClick = [this] { syncModeState(); };
}

void VX9AudioProcessorEditor::addHelpButton()
{
    rootLayer.addAndMakeVisible (helpButton);
    // Like the arrows, the help button never takes the keyboard focus.
    helpButton.setWantsKeyboardFocus (false);
    helpButton.getProperties().set (vx9laf::kHelpProp, true);
    helpButton.setTooltip (vx9tips::tooltip (vx9tips::header(), vx9tips::kHelpTip));
    helpButton.setTitle ("Help");
    helpButton.onClick = [this] { showHelpMenu(); };
}

void VX9AudioProcessorEditor::setUpWindow()
{
    // The editor takes the keys, and opens at the stored width. Its corner and a host that asks
    // resize it at the design's proportion within its limits; a host's window of another size
    // shows the whole design, scaled to fit (see EditorConstrainer).
    setWantsKeyboardFocus (true);

    setConstrainer (&sizeConstrainer);
    setResizable (true, true);
    // The height follows from the width through EditorSize, keeping the design's proportion.
    setSize (openedWidth, vx9ui::EditorSize::heightFor (openedWidth));
}

void VX9AudioProcessorEditor::addChips (std::unique_ptr<ChoiceChips>& chips, const juce::ParameterID& id,
                                        const juce::StringArray& labels, float textSize,
                                        const std::vector<vx9tips::Entry>& tips, juce::Component& parent)
{
    auto* parameter = processor.parameters.getParameter (id.getParamID());
    // Without the parameter the chips stay null; resized and timerCallback check for that.
    if (parameter == nullptr)
        return;

    chips = std::make_unique<ChoiceChips> (processor, *parameter, labels, textSize);
    parent.addAndMakeVisible (*chips);
    // One tooltip per entry of tips, given to the chips by index.
    for (int i = 0; i < (int) tips.size(); ++i)
        chips->tips.add (vx9tips::tooltip (tips, i));
}

void VX9AudioProcessorEditor::setupKnob (KnobRow& row, const vx9ui::KnobSpec& spec, juce::Component& parent)
{
    auto& knob = row.knob;
    row.name = spec.caption;
    // Turned by dragging up and down rather than round the knob.
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The last argument stops the knob at its ends instead of letting a drag wrap round.
    knob.setRotaryParameters (kRotaryStart, kRotaryEnd, true);
    // false leaves the text box editable, so a value can be typed.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, kKnobTextBoxWidth, kKnobTextBoxHeight);
    knob.getProperties().set (vx9laf::kKnobUnitProp, juce::String (spec.unit));
    knob.getProperties().set (vx9laf::kKnobDecProp, spec.decimals);
    parent.addAndMakeVisible (knob);
    // With no such parameter the knob gets no attachment and no value texts, but it still gets its
    // undo bridge.
    if (auto* parameter = processor.parameters.getParameter (spec.parameter->getParamID()))
    {
        // The attachment must register with the slider before the undo bridge below: the slider
        // tells listeners in reverse order, and the bridge's extra commit at drag end depends on
        // hearing of a change before the attachment writes it.
        row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, spec.parameter->getParamID(), knob);
        knob.getProperties().set (vx9laf::kKnobTextsProp, widestValueTexts (*parameter));
    }
    row.undoBridge = std::make_unique<KnobUndoBridge> (processor, knob);
}

void VX9AudioProcessorEditor::attachButton (juce::ToggleButton& button, const juce::ParameterID& id,
                                            std::unique_ptr<UserButtonAttachment>& link,
                                            UserButtonAttachment::Undo undo)
{
    // A missing parameter leaves link empty and the button unattached.
    if (auto* parameter = processor.parameters.getParameter (id.getParamID()))
        link = std::make_unique<UserButtonAttachment> (processor, *parameter, button, undo);
}

bool VX9AudioProcessorEditor::offersBypassSwitch (juce::AudioProcessor::WrapperType loadedAs) noexcept
{
    return loadedAs != juce::AudioProcessor::wrapperType_LV2;
}

//==============================================================================
void VX9AudioProcessorEditor::resized()
{
    // The mapping fits the fixed design size into the window's pixels; its scale and transform are
    // kept for later conversions.
    const auto mapping = vx9ui::designMappingFor (getWidth(), getHeight());
    designScale = mapping.scale;
    designTransform = mapping.transform;
    // Every layer spans the design rectangle in design units; only the root layer carries the
    // transform, and its children are scaled with it.
    const juce::Rectangle<int> design { 0, 0, vx9ui::EditorSize::kDesignWidth, vx9ui::EditorSize::kDesignHeight };
    for (auto* layer : { &rootLayer, &controlLayer, &driveLayer })
        layer->setBounds (design);
    rootLayer.setTransform (designTransform);

    // The layout is rebuilt from brandWidth on each resize, before any bounds below are read from
    // it.
    layout = vx9ui::makeEditorLayout (brandWidth());
    helpButton.setBounds (layout.helpButton);
    undoButton.setBounds (layout.undoButton);
    redoButton.setBounds (layout.redoButton);
    bypassButton.setBounds (layout.bypassButton);
    learnButton.setBounds (layout.learnButton);
    sourceButton.setBounds (layout.sourceButton);
    autoReleaseButton.setBounds (layout.autoReleaseButton);
    driveSwitch.setBounds (layout.driveSwitch);
    autoGainButton.setBounds (layout.autoGainButton);
    if (characterChips != nullptr)
        characterChips->setCells ({ layout.characterCells.begin(), layout.characterCells.end() });
    if (driveTypeChips != nullptr)
        driveTypeChips->setCells ({ layout.driveTypeCells.begin(), layout.driveTypeCells.end() });

    targetMarker.centre = layout.meterCentre;
    targetMarker.radius = (float) layout.markerRadius;
    targetMarker.setBounds (vx9ui::targetMarkerBounds (layout.meterCentre, layout.markerRadius));
    // An open feedback dialog covers the whole design area.
    if (feedbackDialog != nullptr)
        feedbackDialog->setBounds (design);

    const auto& table = vx9ui::knobTable();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = rows[i];
        // Knob geometry comes from the table each time; kKnobRProp passes the radius to the look
        // and feel.
        row.centre = table[i].centre;
        row.radius = table[i].radius;
        row.labelPos = vx9ui::knobLabelPos (row.centre, row.radius);
        row.knob.getProperties().set (vx9laf::kKnobRProp, row.radius);
        row.knob.setBounds (vx9ui::knobBounds (row.centre, row.radius));
    }
}

juce::Rectangle<int> VX9AudioProcessorEditor::toPixels (juce::Rectangle<int> design) const
{
    // Maps a rectangle in design units to editor pixels through the current design transform, as
    // used for repaint areas.
    return vx9ui::toPixels (designTransform, design);
}

void VX9AudioProcessorEditor::setParam (const juce::ParameterID& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id.getParamID());
    if (parameter == nullptr)
        return;
    const float normalised = parameter->convertTo0to1 (value);
    // A change no larger than kParamEpsilon is dropped, so setting a parameter to its present
    // value opens no gesture and tells the host nothing.
    if (std::abs (normalised - parameter->getValue()) <= kParamEpsilon)
        return;
    // The begin and end calls around the write let the host treat it as one complete change.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

//==============================================================================
bool VX9AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The dialog's text field owns the keys while it is open: no undo behind its back.
    if (feedbackDialog != nullptr)
        return false;
    bool handled = false;
    switch (vx9ui::shortcutFor (key))
    {
        // undo and redo report whether they did anything; when not, the key is reported unhandled
        // and passes on.
        case vx9ui::Shortcut::undo: handled = processor.undo(); break;
        case vx9ui::Shortcut::redo: handled = processor.redo(); break;
        // Any other key passes on without refreshing the buttons.
        case vx9ui::Shortcut::none: return false;
    }
    refreshUndoButtons();
    return handled;
}

void VX9AudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Mouse positions arrive in editor pixels; the inverted transform turns them into design
    // units, the layout's coordinates.
    const auto design = event.position.transformedBy (designTransform.inverted());
    // Only a click on the clip indicators does anything here.
    if (! vx9ui::clearsClipIndicators (layout, design))
        return;
    processor.meters().clearClips();
    // The whole editor is repainted so the cleared indicators go at once.
    repaint();
}

void VX9AudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel event may come up from a child, so it is first made relative to the editor before
    // it is mapped into design units.
    const auto design = event.getEventRelativeTo (this).position.transformedBy (designTransform.inverted());
    if (! layout.historyPlot.toFloat().contains (design))
    {
        // Outside the history plot the base class handles the wheel, passing it on upward.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }
    const int step = wheelSteps.step (wheel);
    // A step of 0 changes nothing and repaints nothing.
    if (step == 0)
        return;
    // The time is noted for every step, even one that leaves the range at its limit.
    rangeChangedMs = nowMs();
    const int range = vx9ui::steppedHistoryRange (historyRangeDb, step);
    // The range is saved only when it actually changes.
    if (range != historyRangeDb)
    {
        historyRangeDb = range;
        vx9ui::HistoryRangeStore::save (range);
    }
    repaint (toPixels (layout.bottomPanel));
}

//==============================================================================
void VX9AudioProcessorEditor::refreshUndoButtons()
{
    const bool canUndo = processor.canUndo();
    const bool canRedo = processor.canRedo();
    // setEnabled is called only on a change, so ticks with nothing new cause no repaint of the
    // arrows.
    if (undoButton.isEnabled() != canUndo)
        undoButton.setEnabled (canUndo);
    if (redoButton.isEnabled() != canRedo)
        redoButton.setEnabled (canRedo);
}

void VX9AudioProcessorEditor::timerCallback()
{
    // Each tick brings the controls and display up to date with the processor, repeating the calls
    // the constructor makes at the start.
    updateSourceButtonText();
    syncLearnButton();
    syncModeState();
    refreshUndoButtons();
    targetMarker.refreshView();
    if (characterChips != nullptr)
        characterChips->setAutoPick (processor.autoCharacter.load());
    refreshLearnButtonText();
    updateDisplay();

    const auto bounds = getLocalBounds();
    // Only the meter ring and the bottom panel are repainted each tick, clipped to the window; an
    // area lying wholly outside it is skipped.
    for (const auto& area : { layout.meterRing, layout.bottomPanel })
    {
        const auto pixels = toPixels (area).getIntersection (bounds);
        if (! pixels.isEmpty())
            repaint (pixels);
    }
}
