#pragma once

#include "plugin/PluginProcessor.h"
#include "ui/ChoiceChips.h"
#include "ui/EditorConstrainer.h"
#include "ui/EditorInput.h"
#include "ui/EditorLayout.h"
#include "ui/EditorTooltipWindow.h"
#include "ui/FocusPassthroughContainer.h"
#include "ui/KnobUndoBridge.h"
#include "ui/TargetMarker.h"
#include "ui/TextFit.h"
#include "ui/UiSettings.h"
#include "ui/UserButtonAttachment.h"
#include "ui/VX9Knob.h"
#include "ui/VX9LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VX9FeedbackDialog;
namespace vx9tips
{
struct Entry;
}
namespace vx9ui
{
struct HistoryView;
}

/** The plug-in's window: a fixed 960 x 540 design drawn at any size (one uniform scale, centred;
    its user resizes it from 720 x 405 to 1280 x 720 at 16:9, a host may give it another size),
    with the knobs, switches, chips, the TARGET marker, LEARN, the source button and undo/redo.
    Every user edit is one undo step of the processor. It reads the processor only through its
    atomics, parameters and documented operations, and may come and go at any time. Message
    thread. */
class VX9AudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VX9AudioProcessorEditor (VX9AudioProcessor& processor);
    ~VX9AudioProcessorEditor() override;

    /** One rotary control with its caption, attachment and undo link. */
    struct KnobRow
    {
        VX9Knob knob;
        juce::String name;
        juce::Point<int> centre;
        int radius = 24;
        juce::Point<int> labelPos;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        std::unique_ptr<KnobUndoBridge> undoBridge;
    };
    using Layout = vx9ui::EditorLayout;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** A design-space rectangle as the pixels it covers, grown by 2 (for partial repaints). */
    juce::Rectangle<int> toPixels (juce::Rectangle<int> design) const;
    /** Where the source caption and Learn's hints may draw: the open part of the meter face
        (vx9ui::MeterOpening) below the LEARN button, their lines centred on the meter's centre. */
    vx9ui::HintRoom hintRoom() const;
    /** Writes one parameter as a user moving it (one host gesture) when its value changes;
        callers wrap it in a UserEditScope. */
    void setParam (const juce::ParameterID& id, float value);

    // The parts, in construction order (destruction runs backwards).
    VX9AudioProcessor& processor;
    VX9LookAndFeel lnf;
    /** The window's size rule, which the framework's resizing and the host wrappers consult. */
    EditorConstrainer sizeConstrainer;
    FocusPassthroughContainer rootLayer, controlLayer, driveLayer;
    std::array<KnobRow, 8> rows; ///< in the knob table's order
    KnobRow& thresholdRow = rows[0];
    KnobRow& ratioRow = rows[1];
    KnobRow& attackRow = rows[2];
    KnobRow& releaseRow = rows[3];
    KnobRow& kneeRow = rows[4];
    KnobRow& mixRow = rows[5];
    KnobRow& outputRow = rows[6];
    KnobRow& driveRow = rows[7];
    juce::ToggleButton driveSwitch { "DRIVE" };
    std::unique_ptr<UserButtonAttachment> driveSwitchAttachment;
    std::unique_ptr<ChoiceChips> driveTypeChips;
    juce::ToggleButton autoGainButton { "AUTO GAIN" };
    std::unique_ptr<UserButtonAttachment> autoGainAttachment;
    juce::ToggleButton autoReleaseButton { "AUTO" };
    std::unique_ptr<UserButtonAttachment> autoReleaseAttachment;
    /** Named and labelled "LEARN"; it carries no tooltip (its text says what it does). */
    juce::TextButton learnButton { "LEARN" };
    TargetMarker targetMarker { processor };
    juce::TextButton helpButton;
    juce::TextButton undoButton, redoButton;
    /** BYPASS: the "bypass" parameter as a switch in the title row (none where the host's own
        switch alone drives it, see offersBypassSwitch). Not a step of the undo history. */
    juce::ToggleButton bypassButton { "BYPASS" };
    std::unique_ptr<UserButtonAttachment> bypassAttachment;
    juce::TextButton sourceButton;
    int shownSource = -1, shownNuance = -1;
    std::unique_ptr<ChoiceChips> characterChips;
    EditorTooltipWindow tooltipWindow { *this, kTooltipDelayMs };

    std::unique_ptr<VX9FeedbackDialog> feedbackDialog; ///< the open feedback dialog, if any

    // What the display shows: meters smoothed on the timer, copies of the processor's flags and
    // of Learn's progress, the drawing modes and the cached backdrop.
    float inputPeakShown = 0.0f, outputPeakShown = 0.0f; ///< linear sample peaks, falling
    float grShown = 0.0f;                                ///< gain reduction in dB, smoothed
    bool inputClipShown = false, outputClipShown = false;
    double lastTickMs = 0.0;
    bool bypassShown = false, driveOnShown = false;
    juce::Image backgroundImage;
    int historyRangeDb = vx9ui::HistoryRangeStore::kDefaultDb;
    double rangeChangedMs = -1.0e9;
    float learnProgressShown = 0.0f, learnElapsedShown = 0.0f;
    bool learnLowSignalShown = false;
    juce::String learnHint;
    bool learnHintIsWarning = false;
    /** The source caption's and the Learn hint's layouts in hintRoom, kept while they read the same. */
    vx9ui::HintLayoutMemo captionLayout, learnHintLayout;
    /** The display's clock in ms (the high-resolution counter); tests may replace it. */
    std::function<double()> nowMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    Layout layout;
    float designScale = 1.0f;
    juce::AffineTransform designTransform;
    int openedWidth = vx9ui::EditorSize::kDesignWidth;
    vx9ui::WheelSteps wheelSteps;

    /** Tooltips show after the pointer rests this long, in ms. */
    static constexpr int kTooltipDelayMs = 600;
    /** The refresh timer's period in ms. */
    static constexpr int kTimerPeriodMs = 33;

    /** Whether the window shows the BYPASS switch for a processor loaded this way. Not as LV2:
        JUCE's LV2 wrapper copies the host's enable port into the bypass parameter before every
        block, so a click in the window would be undone at once and the host's switch is the one. */
    static bool offersBypassSwitch (juce::AudioProcessor::WrapperType loadedAs) noexcept;

    /** The 33 ms refresh (undo and redo states, the TARGET marker, Learn's pick on the chips,
        the repaint of the meter ring and the bottom panel). Public for offline hosts and tests. */
    void timerCallback() override;

    // Buttons that start something, and keeping the controls in step with the processor.
    /** LEARN: asks for a run, or cancels the requested or running one. */
    void learnClicked();
    /** LEARN is on while a run is requested or active. */
    void syncLearnButton();
    /** "LEARNING" while LEARN is on, else "LEARN"; set only when it changes. */
    void refreshLearnButtonText();
    /** The source button names the current source and nuance. */
    void updateSourceButtonText();
    /** Bypass and drive fades, the release knob disabled under auto release. */
    void syncModeState();
    void showSourceMenu();
    void showHelpMenu();
    /** Shows a menu and later calls back with the chosen item's id, 0 when it was dismissed
        (PopupMenu::showMenuAsync); tests, which have no desktop, replace it. */
    std::function<void (juce::PopupMenu, const juce::PopupMenu::Options&, std::function<void (int)>)> showMenu {
        [] (juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void (int)> chosen) {
        menu.showMenuAsync (options, std::move (chosen));
    } };
    /** Opens a web page in the user's browser (what it returns is ignored); tests replace it. */
    std::function<void (const juce::URL&)> openWebPage { [] (const juce::URL& url) { url.launchInDefaultBrowser(); } };
    void showFeedbackDialog();
    /** Destroys the feedback dialog one turn of the message loop later. */
    void closeFeedbackDialog();

private:
    /** A choice in the source menu (0: dismissed, which writes nothing): the pick as one user
        edit. */
    void sourceMenuChosen (int itemId);
    /** A choice in the help menu (vx9ui::HelpItem; anything else does nothing). */
    void helpMenuChosen (int itemId);
    // The constructor's steps, in the order it takes them.
    /** The root, control and drive layers. */
    void addLayers();
    /** The knobs of the knob table, each in its layer. */
    void addKnobs();
    /** The DRIVE switch and the drive type chips. */
    void addDriveControls();
    /** AUTO GAIN and the release's AUTO. */
    void addAutoSwitches();
    /** LEARN, the TARGET marker and the source button. */
    void addLearnControls();
    /** The history range and the opening width from the user's settings. */
    void loadWindowSettings();
    void addCharacterChips();
    /** The undo and redo arrows, enabled as the processor can. */
    void addUndoRedo();
    /** BYPASS, where offersBypassSwitch says so. */
    void addBypassSwitch();
    void addHelpButton();
    /** Keyboard focus, the size rule and the opening size. */
    void setUpWindow();

    void setupKnob (KnobRow& row, const vx9ui::KnobSpec& spec, juce::Component& parent);
    /** Chips for the choice parameter id (none when the processor lacks it) in parent, with a
        tooltip per cell from tips. */
    void addChips (std::unique_ptr<ChoiceChips>& chips, const juce::ParameterID& id, const juce::StringArray& labels,
                   float textSize, const std::vector<vx9tips::Entry>& tips, juce::Component& parent);
    void attachButton (juce::ToggleButton& button, const juce::ParameterID& id,
                       std::unique_ptr<UserButtonAttachment>& link,
                       UserButtonAttachment::Undo undo = UserButtonAttachment::Undo::oneStep);
    /** undo and redo enabled exactly when the processor can; set only when it changes. */
    void refreshUndoButtons();
    /** Width in design units of the maker's name as drawn at the top left. */
    static int brandWidth();
    /** Meters, clip flags, Learn's progress and hint, once a tick. */
    void updateDisplay();
    /** The backdrop at the present pixel size, rebuilt only when that size changed. */
    const juce::Image& background (juce::Graphics& g);
    // paint's steps, back to front.
    /** The cached backdrop, dimmed under a veil while bypassed. */
    void paintBackdrop (juce::Graphics& g, const juce::Image& backdrop);
    /** The maker's name and the title. */
    void paintTitleRow (juce::Graphics& g);
    /** The glow round the right panel while the drive is on. */
    void paintDriveGlow (juce::Graphics& g);
    void paintMeterFace (juce::Graphics& g);
    /** Section titles, the drive's divider and the knob captions. */
    void paintCaptions (juce::Graphics& g);
    void paintGainReductionRing (juce::Graphics& g);
    /** The gain reduction and TARGET under the ring, and the source caption. */
    void paintReadouts (juce::Graphics& g);
    /** The level history: the output's area, the bands between input and output, the input
        and gain-reduction lines, and the threshold. */
    void paintLevelHistory (juce::Graphics& g);
    // paintLevelHistory's layers, back to front, over the view's slots (oldest first).
    void paintOutputArea (juce::Graphics& g, const vx9ui::HistoryView& view,
                          const std::vector<vx9::HistoryEntry>& slots);
    void paintLevelBands (juce::Graphics& g, const vx9ui::HistoryView& view,
                          const std::vector<vx9::HistoryEntry>& slots);
    void paintHistoryLines (juce::Graphics& g, const vx9ui::HistoryView& view,
                            const std::vector<vx9::HistoryEntry>& slots);
    /** The threshold's line and caption; where they lie on outputFill (the output's area) they
        get a dark edge. */
    void paintThresholdLine (juce::Graphics& g, const vx9ui::HistoryView& view, const juce::Path& outputFill);
    void paintRangeBadge (juce::Graphics& g);
    /** BYPASSED on the meter face, drawn at full strength over the bypass fade. */
    void paintBypassBadge (juce::Graphics& g);
    /** One level meter: its bar lit to the fraction, its clip indicator and its caption. */
    void paintMeter (juce::Graphics& g, juce::Rectangle<int> bar, juce::Rectangle<int> clipIndicator,
                     juce::Point<int> captionPos, float fraction, bool clipped, const juce::String& caption);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX9AudioProcessorEditor)
};
