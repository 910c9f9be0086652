/*
 * Paints the editor's controls from component properties read at each paint, using the shared
 * fills and geometry of the included helpers. Buttons branch on the Learn, help, chip, arrow and
 * drop-down properties in that order, falling back to a plain chip. Knobs draw a track, a glowing
 * value arc, a cap, a pointer and fitted value text. Menus, tooltips, labels and the corner
 * resizer use the same dark base, faint white sheen and white alphas. getTooltipBounds and
 * drawTooltip both lay out the tip through layoutTooltip, so the measured size and the drawn text
 * come from one layout.
 */
#include "ui/VX9LookAndFeel.h"

#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"
#include "ui/LafGeometry.h"
#include "ui/Palette.h"
#include "ui/StyleProperties.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using namespace vx9laf;

// Alphas shared by several controls.
constexpr juce::uint8 kCaptionAlpha = 0x85; // label and unit text
constexpr juce::uint8 kOutlineAlpha = 0x4C; // pop-up menu, tooltip and bubble outlines
constexpr juce::uint8 kSheenAlpha = 0x0D;   // the light film over pop-up menus and tooltips
constexpr juce::uint8 kHoverWash = 0x1A;    // over a cap or a track under the mouse
constexpr juce::uint8 kSelectWash = 0x24;   // a highlighted LEARN pill or pop-up item
// The alpha of the violet text selection in slider text boxes and text editors.
constexpr juce::uint8 kSelectionAlpha = 0x73;
// The corner resizer's grip: as quiet as a plain chip's outline, as bright as a hovered one's
// under the mouse.
constexpr juce::uint8 kGripAlpha = 0x38;
constexpr juce::uint8 kGripHoverAlpha = 0x66;

constexpr float kButtonPt = 12.0f;
constexpr float kTextBoxPt = 13.0f; // a knob's value text box and its editor
constexpr float kMenuPt = 13.0f;
constexpr int kMenuBorder = 6;
constexpr float kMenuCorner = 14.0f;

// The opacity of the transparency layer that a disabled chip or arrow button is drawn into.
constexpr float kDisabledChipOpacity = 0.5f;
// A disabled knob is drawn fainter than a disabled chip, at 0.38 against 0.5.
constexpr float kDisabledKnobOpacity = 0.38f;

/** An absent property reads as false, 0 or the empty string: juce::var's own conversions. */
bool flag (const juce::Component& c, const juce::Identifier& id)
{
    return (bool) c.getProperties()[id];
}

int integer (const juce::Component& c, const juce::Identifier& id)
{
    return (int) c.getProperties()[id];
}

float chipTextPt (const juce::Component& c)
{
    const auto& props = c.getProperties();
    // A present kChipProp wins even when it is 0; only an absent one falls back to
    // kDefaultChipTextPt.
    return (float) (props.contains (kChipProp) ? (double) props[kChipProp] : kDefaultChipTextPt);
}

juce::Rectangle<float> localBounds (const juce::Component& c)
{
    return c.getLocalBounds().toFloat();
}

juce::Path pillPath (juce::Rectangle<float> r)
{
    juce::Path p;
    // A corner of half the height gives round ends: a 60 by 24 rectangle gets corners of 12.
    p.addRoundedRectangle (r, r.getHeight() / 2.0f);
    return p;
}

juce::Path roundedPath (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

void strokePolyline (juce::Graphics& g, const Polyline3& points, float width)
{
    juce::Path p;
    // Expects exactly three points and strokes them as one open two-segment line with curved joins
    // and round caps.
    p.startNewSubPath (points[0]);
    p.lineTo (points[1]);
    p.lineTo (points[2]);
    g.strokePath (p, { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

juce::Colour dimWhite (float k = 1.0f)
{
    // Passes kDimAlpha times k to withAlphaOf, so the default k of 1 gives the plain dim white of
    // menu text and chevrons.
    return withAlphaOf (juce::Colours::white, kDimAlpha * k);
}

//==============================================================================
// Button styles.

/** The LEARN pill: a rim 3 units in, the pill 5.5 units in. Off it glows with the accent gradient
    under a gloss; on (Learn requested or running) it is dark inside an accent ring. */
void drawLearnBackground (juce::Graphics& g, float w, float h, bool on, bool highlighted)
{
    constexpr float kRimInset = 3.0f, kPillInset = 5.5f, kRingInset = 7.0f;
    constexpr float kHaloAlphaScale = 0.28f;
    constexpr float kGlossWidth = 0.8f, kGlossHeight = 0.46f, kGlossTop = 7.5f; // of the pill's size; y
    constexpr juce::uint8 kGlossAlpha = 0x80, kShadeAlpha = 0x38;
    const juce::Colour kDarkInside { 0xFF150D2A };
    constexpr float kRingGlowWidth = 5.0f, kRingWidth = 2.0f, kRingGlowAlphaScale = 0.25f;

    // For a 120 by 44 button the rim is (3, 3, 114, 38) and the pill is (5.5, 5.5, 109, 33); each
    // pill's corner is half its own height.
    const juce::Rectangle<float> rim (kRimInset, kRimInset, w - 2.0f * kRimInset, h - 2.0f * kRimInset);
    const juce::Rectangle<float> pill (kPillInset, kPillInset, w - 2.0f * kPillInset, h - 2.0f * kPillInset);
    const auto pillShape = pillPath (pill);

    if (! on)
    {
        g.setGradientFill (withScaledAlphas (accentHorizontal (rim), kHaloAlphaScale));
        // The faint halo fills a pill over the whole bounds, wider than the rim. The rim and pill
        // drawn next cover its middle, leaving a glow only round the edge.
        g.fillPath (pillPath ({ w, h }));
        fillRim (g, rim, rim.getHeight() / 2.0f);
        g.setGradientFill (accentHorizontal (pill));
        g.fillPath (pillShape);
        {
            // Clipping to the pill keeps the gloss and the shade inside its round ends. The saved
            // state restores the clip before the highlight wash.
            const juce::Graphics::ScopedSaveState clipped (g);
            g.reduceClipRegion (pillShape);
            // The gloss is centred and 0.8 of the pill's width, with its top fixed at y 7.5. For a
            // 109 by 33 pill it starts at x 16.4 and is 87.2 wide and about 15.2 high.
            const juce::Rectangle<float> gloss (pill.getX() + (1.0f - kGlossWidth) / 2.0f * pill.getWidth(), kGlossTop,
                                                kGlossWidth * pill.getWidth(), kGlossHeight * pill.getHeight());
            g.setGradientFill (
                juce::ColourGradient::vertical (whiteA (kGlossAlpha), gloss.getY(), whiteA (0), gloss.getBottom()));
            g.fillPath (pillPath (gloss));
            g.setGradientFill (
                juce::ColourGradient::vertical (blackA (0), pill.getCentreY(), blackA (kShadeAlpha), pill.getBottom()));
            g.fillPath (pillShape);
        }
        if (highlighted)
        {
            g.setColour (whiteA (kSelectWash));
            g.fillPath (pillShape);
        }
        return;
    }

    // When on there is no halo: the rim, then the dark inside, then a ring 7 units in.
    fillRim (g, rim, rim.getHeight() / 2.0f);
    g.setColour (kDarkInside);
    g.fillPath (pillShape);
    const auto ring = pillPath ({ kRingInset, kRingInset, w - 2.0f * kRingInset, h - 2.0f * kRingInset });
    g.setGradientFill (withScaledAlphas (accentHorizontal (pill), kRingGlowAlphaScale));
    // The wide, faint stroke goes first so the 2-wide full accent stroke lies on top of it. The
    // 2-wide line spans 6 to 8 units in, inside the pill's edge at 5.5.
    g.strokePath (ring, juce::PathStrokeType (kRingGlowWidth));
    g.setGradientFill (accentHorizontal (pill));
    g.strokePath (ring, juce::PathStrokeType (kRingWidth));
}

/** The round help button: rim and cap. */
void drawHelpBackground (juce::Graphics& g, float w, float h, bool lit)
{
    constexpr float kRimWidth = 1.5f;
    // On a square button the corner of half the width makes the rim a circle.
    fillRim (g, { w, h }, w / 2.0f);
    const juce::Rectangle<float> cap (kRimWidth, kRimWidth, w - 2.0f * kRimWidth, h - 2.0f * kRimWidth);
    // The cap's corner shrinks by the same 1.5 as its inset so both circles share a centre: for w
    // 24 the rim's corner is 12, the cap is 21 wide with a corner of 10.5.
    fillCap (g, cap, w / 2.0f - kRimWidth);
    if (lit)
    {
        g.setColour (whiteA (kHoverWash));
        g.fillPath (roundedPath (cap, w / 2.0f - kRimWidth));
    }
}

/** A chip button, at half opacity while it or a parent is disabled (and then never hovered). */
void drawChipButton (juce::Graphics& g, juce::Button& button, int chipStyle, bool highlighted)
{
    const bool enabled = button.isEnabled();
    // The layer wraps the whole chip so the background and text fade together instead of
    // overlapping at half alpha each.
    if (! enabled)
        g.beginTransparencyLayer (kDisabledChipOpacity);
    // Only kChipAmberText passes the amber colour; every other style passes nullptr. kChipLit is
    // the only style drawn as on.
    const auto* textColour = chipStyle == kChipAmberText ? &amber : nullptr;
    drawChip (g, localBounds (button), button.getButtonText(), chipStyle == kChipLit, highlighted && enabled,
              chipTextPt (button), textColour);
    if (! enabled)
        g.endTransparencyLayer();
}

/** A round undo or redo button; disabled, it is drawn at half opacity with a dimmer arrow. */
void drawArrowButton (juce::Graphics& g, juce::Button& button, bool redo, bool highlighted, bool down)
{
    constexpr juce::uint8 kDisabledArrow = 0x80;
    const auto bounds = localBounds (button);
    const auto corner = bounds.getWidth() / 2.0f;
    // When enabled, the bezel takes its pressed look while hovered or held, and the arrow goes
    // from dim to full white under the mouse.
    if (button.isEnabled())
    {
        drawBezel (g, bounds, corner, highlighted || down, false);
        drawUndoArrow (g, bounds, redo, highlighted ? juce::Colours::white : dimWhite());
        return;
    }
    g.beginTransparencyLayer (kDisabledChipOpacity);
    drawBezel (g, bounds, corner, false, false);
    // The 0x80 arrow inside the 0.5 layer shows at about a quarter of full white: 128/255 × 0.5 ≈
    // 0.25.
    drawUndoArrow (g, bounds, redo, whiteA (kDisabledArrow));
    g.endTransparencyLayer();
}

//==============================================================================
// Slide switch.

void drawSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted)
{
    constexpr float kRimWidth = 1.5f;
    constexpr float kAccentInset = 1.0f;
    constexpr juce::uint8 kOffShadeTop = 0x73, kOffShadeBottom = 0x33, kOnShadeTop = 0x4C;
    constexpr juce::uint8 kOffThumbShade = 0x40;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool on = button.getToggleState();

    // The rim fills the whole bounds as a pill; the track is the same pill 1.5 units in.
    fillRim (g, { w, h }, h / 2.0f);
    const auto track = pillPath ({ kRimWidth, kRimWidth, w - 2.0f * kRimWidth, h - 2.0f * kRimWidth });
    if (on)
    {
        // The on state runs the accent gradient across the full width at y 1, then shades it.
        g.setGradientFill (accentGradient ({ kAccentInset, kAccentInset }, { w - kAccentInset, kAccentInset }));
        g.fillPath (track);
    }
    // Off, the track shades from 0x73 at the top to 0x33 at the bottom; on, from 0x4C at the top
    // to clear, so the accent shows brightest low down.
    g.setGradientFill (juce::ColourGradient::vertical (blackA (on ? kOnShadeTop : kOffShadeTop), kRimWidth,
                                                       blackA (on ? 0 : kOffShadeBottom), h - kRimWidth));
    g.fillPath (track);
    if (highlighted)
    {
        g.setColour (whiteA (kHoverWash));
        g.fillPath (track);
    }

    // switchThumb places the thumb from the state, so the thumb moves with the toggle; an off
    // thumb is then darkened.
    const auto thumb = switchThumb (w, h, on);
    fillCap (g, thumb, thumb.getWidth() / 2.0f);
    if (! on)
    {
        g.setColour (blackA (kOffThumbShade));
        g.fillEllipse (thumb);
    }
}

//==============================================================================
// Knob value text.

/** The width in the text box's font of the widest text the knob's value editor must hold
    (kKnobTextsProp), 0 when it names none. */
float widestValueText (const juce::Slider& slider)
{
    float widest = 0.0f;
    // Reads 0 when kKnobTextsProp is absent or not an array. It measures in the same bold
    // kTextBoxPt font createSliderTextBox gives the label, so the box fits what is typed.
    if (const auto* texts = slider.getProperties()[kKnobTextsProp].getArray())
    {
        const auto font = VX9Fonts::boldPt (kTextBoxPt);
        for (const auto& text : *texts)
            widest = std::max (widest, font.getStringWidthFloat (text.toString()));
    }
    return widest;
}

juce::String knobText (juce::Slider& slider)
{
    const auto value = slider.getValue();
    const int code = integer (slider, kKnobDecProp);
    // An absent kKnobDecProp reads as 0 through integer(). kDecimalsSliderText hands formatting to
    // the slider's own getTextFromValue; any other code goes to knobValueText.
    return code == kDecimalsSliderText ? slider.getTextFromValue (value) : knobValueText (value, code);
}
} // namespace

//==============================================================================
VX9LookAndFeel::VX9LookAndFeel()
{
    const auto white = juce::Colours::white;
    const auto selection = violet.withAlpha (kSelectionAlpha);
    // The popup menu background uses alpha 0xF0, the same as drawPopupMenuBackground. The text
    // selection is violet at kSelectionAlpha in every editable field.
    const std::initializer_list<std::pair<int, juce::Colour>> scheme {
        { juce::ResizableWindow::backgroundColourId, bgBase },
        { juce::Label::textColourId, whiteA (kCaptionAlpha) },
        { juce::Slider::textBoxTextColourId, white },
        { juce::Slider::textBoxBackgroundColourId, popupBase },
        { juce::Slider::textBoxOutlineColourId, whiteA (0x40) },
        { juce::Slider::textBoxHighlightColourId, selection },
        { juce::Label::backgroundWhenEditingColourId, popupBase },
        { juce::Label::textWhenEditingColourId, white },
        { juce::Label::outlineWhenEditingColourId, violet },
        { juce::TextEditor::textColourId, white },
        { juce::TextEditor::backgroundColourId, popupBase },
        { juce::TextEditor::highlightColourId, selection },
        { juce::TextEditor::focusedOutlineColourId, violet },
        { juce::CaretComponent::caretColourId, pink },
        { juce::PopupMenu::backgroundColourId, popupBase.withAlpha ((juce::uint8) 0xF0) },
        { juce::PopupMenu::textColourId, dimWhite() },
        { juce::PopupMenu::headerTextColourId, whiteA (kCaptionAlpha) },
        { juce::PopupMenu::highlightedBackgroundColourId, whiteA (kSelectWash) },
        { juce::PopupMenu::highlightedTextColourId, white },
        { juce::BubbleComponent::backgroundColourId, popupBase },
        { juce::BubbleComponent::outlineColourId, whiteA (kOutlineAlpha) },
    };
    for (const auto& [id, colour] : scheme)
        setColour (id, colour);
}

//==============================================================================
void VX9LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    constexpr float kDropCorner = 12.0f;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The branches are tested in order, so a button carrying several style properties takes the
    // first match: Learn over help over chip over arrow over drop-down.
    if (flag (button, kLearnProp))
        drawLearnBackground (g, w, h, button.getToggleState(), highlighted);
    else if (flag (button, kHelpProp))
        drawHelpBackground (g, w, h, highlighted || down);
    else if (const int chipStyle = integer (button, kPillProp); chipStyle != kNotAChip)
        drawChipButton (g, button, chipStyle, highlighted);
    else if (const int arrow = integer (button, kArrowProp); arrow != kNoArrow)
        drawArrowButton (g, button, arrow == kArrowRedo, highlighted, down);
    else if (flag (button, kDropProp))
    {
        const bool open = flag (button, kOpenProp);
        // An open drop-down shows the pressed bezel and suppresses the hover look, so it does not
        // flicker while its menu is up.
        drawBezel (g, localBounds (button), kDropCorner, highlighted && ! open, open);
    }
    else
        drawChip (g, localBounds (button), {}, button.getToggleState(), highlighted, (float) kDefaultChipTextPt,
                  nullptr);
}

juce::Font VX9LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return VX9Fonts::boldPt (kButtonPt);
}

vx9ui::FittedLine VX9LookAndFeel::dropDownText (const juce::String& text, float width, float height)
{
    constexpr float kDropPt = 15.0f;
    // The text is fitted to the width dropTextWidth leaves in the button; the drawn text and font
    // come from fitLine's result.
    return vx9ui::fitLine (vx9ui::nameForms (text), VX9Fonts::boldPt (kDropPt), dropTextWidth (width, height));
}

void VX9LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto centred = juce::Justification::horizontallyCentred;

    if (flag (button, kLearnProp))
    {
        // Off: 16 pt spaced 0.25; on: 14 pt spaced 3 / 14. The shift right balances the spacing
        // after the last letter.
        constexpr float kOffPt = 16.0f, kOffKerning = 0.25f, kOffShift = 2.0f;
        // For a 120 by 44 button the off text is centred at x 62 with its y at 28; the on text is
        // centred at x 61.5.
        constexpr float kOnPt = 14.0f, kOnKerning = 3.0f / 14.0f, kOnShift = 1.5f;
        constexpr float kBaselineDrop = 6.0f;
        const bool on = button.getToggleState();
        const auto font = on ? VX9Fonts::boldPt (kOnPt).withExtraKerningFactor (kOnKerning)
                             : VX9Fonts::boldPt (kOffPt).withExtraKerningFactor (kOffKerning);
        drawText (g, button.getButtonText(), font, juce::Colours::white, w / 2.0f + (on ? kOnShift : kOffShift),
                  h / 2.0f + kBaselineDrop, centred);
    }
    else if (flag (button, kHelpProp))
    {
        constexpr float kHelpPt = 10.5f, kBaselineDrop = 4.0f;
        // The help glyph is drawn here, not from the button text; it turns full white under the
        // mouse.
        drawText (g, "?", VX9Fonts::boldPt (kHelpPt), highlighted ? juce::Colours::white : dimWhite(), w / 2.0f,
                  h / 2.0f + kBaselineDrop, centred);
    }
    else if (flag (button, kDropProp))
    {
        constexpr float kBaselineDrop = 6.0f, kChevronWidth = 1.8f;
        const auto label = dropDownText (button.getButtonText(), w, h);
        // Drop-down text starts at the fixed kDropTextX and is left-justified, so shortened names
        // line up from the left.
        drawText (g, label.text, label.font, juce::Colours::white, kDropTextX, h / 2.0f + kBaselineDrop,
                  juce::Justification::left);
        // The saved state keeps the chevron's dim colour from leaking into later painting.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setColour (dimWhite());
        strokePolyline (g, dropChevron (w, h, flag (button, kOpenProp)), kChevronWidth);
    }
    // Chips draw their text with their background; other buttons show none.
}

void VX9LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    if (flag (button, kSwitchProp))
    {
        // The caption is the editor's to draw.
        drawSwitch (g, button, highlighted);
        return;
    }
    // Any toggle without kSwitchProp is a chip showing its text, lit when on, with its text size
    // from chipTextPt.
    drawChip (g, localBounds (button), button.getButtonText(), button.getToggleState(), highlighted,
              chipTextPt (button), nullptr);
}

//==============================================================================
void VX9LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    constexpr juce::uint8 kBackgroundAlpha = 0xF0;
    const juce::Rectangle<float> area ((float) width, (float) height);
    g.setColour (popupBase.withAlpha (kBackgroundAlpha));
    // Three layers over the same rounded area: the translucent base, a faint white sheen, then the
    // outline.
    g.fillRoundedRectangle (area, kMenuCorner);
    g.setColour (whiteA (kSheenAlpha));
    g.fillRoundedRectangle (area, kMenuCorner);
    g.setColour (whiteA (kOutlineAlpha));
    // The 1-unit stroke is centred on a rectangle 0.5 in, so it covers the outermost unit and
    // stays inside the menu's bounds.
    g.drawRoundedRectangle (area.reduced (0.5f), kMenuCorner, 1.0f);
}

void VX9LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String&, const juce::Drawable*,
                                        const juce::Colour*)
{
    constexpr float kSeparatorInset = 8.0f;
    constexpr juce::uint8 kSeparatorAlpha = 0x1F;
    constexpr float kItemCorner = 8.0f;
    constexpr float kSubMenuAlphaScale = 0.9f;
    constexpr float kInactiveAlpha = 0.5f;
    constexpr float kSubMenuTextX = 14.0f, kTextX = 26.0f, kBaseline = 16.5f;
    constexpr float kChevronWidth = 1.5f, kUnselectedChevronAlpha = 0.3f, kTickWidth = 1.8f;

    const auto r = area.toFloat();
    const juce::Graphics::ScopedSaveState saved (g);
    if (isSeparator)
    {
        g.setColour (whiteA (kSeparatorAlpha));
        // The separator is a 1-unit line centred vertically and inset 8 at each side: in a 9-high
        // area it sits 4 units down.
        g.fillRect (r.getX() + kSeparatorInset, r.getY() + (r.getHeight() - 1.0f) / 2.0f,
                    r.getWidth() - 2.0f * kSeparatorInset, 1.0f);
        return;
    }

    // Ticked items show as selected even away from the mouse; inactive ones only when ticked.
    const bool selected = isTicked || (isHighlighted && isActive);
    if (selected)
    {
        // A selected item with a submenu gets the accent gradient at 0.9 alpha; a plain one gets
        // the white wash.
        if (hasSubMenu)
            g.setGradientFill (withScaledAlphas (accentHorizontal (r), kSubMenuAlphaScale));
        else
            g.setColour (whiteA (kSelectWash));
        g.fillRoundedRectangle (r, kItemCorner);
    }

    const auto font = selected ? VX9Fonts::boldPt (kMenuPt) : VX9Fonts::regularPt (kMenuPt);
    // Dimness and inactivity multiply: an unselected inactive item shows at kDimAlpha × 0.5, a
    // selected active one at full white.
    const float alpha = (selected ? 1.0f : kDimAlpha) * (isActive ? 1.0f : kInactiveAlpha);
    drawText (g, text, font, withAlphaOf (juce::Colours::white, alpha),
              r.getX() + (hasSubMenu ? kSubMenuTextX : kTextX), r.getY() + kBaseline, juce::Justification::left);

    if (hasSubMenu)
    {
        // The submenu chevron is full white when selected and 0.3 otherwise. The tick is drawn
        // only for items with no submenu.
        g.setColour (withAlphaOf (juce::Colours::white, selected ? 1.0f : kUnselectedChevronAlpha));
        strokePolyline (g, subMenuChevron (r), kChevronWidth);
    }
    else if (isTicked)
    {
        g.setColour (juce::Colours::white);
        strokePolyline (g, tickMark (r), kTickWidth);
    }
}

juce::Font VX9LookAndFeel::getPopupMenuFont()
{
    return VX9Fonts::regularPt (kMenuPt);
}

void VX9LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                int& idealHeight)
{
    // Widths are measured in the bold font, not getPopupMenuFont's regular one, so an item still
    // fits when selection makes it bold.
    const auto textWidth = isSeparator ? 0.0f : VX9Fonts::boldPt (kMenuPt).getStringWidthFloat (text);
    const auto size = popupItemSize (textWidth, isSeparator);
    idealWidth = size.x;
    idealHeight = size.y;
}

int VX9LookAndFeel::getPopupMenuBorderSize()
{
    return kMenuBorder;
}

//==============================================================================
void VX9LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Any label whose parent is a juce::Slider is skipped unless it is being edited, because the
    // rotary drawing paints the value itself.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr && ! label.isBeingEdited())
        return;
    juce::LookAndFeel_V2::drawLabel (g, label);
}

void VX9LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider& slider)
{
    constexpr float kTrackWidth = 4.0f;
    constexpr juce::uint8 kTrackAlpha = 0x29;
    constexpr float kMinShownPosition = 0.005f;
    constexpr float kShadowScale = 0.9f;
    constexpr float kCapRim = 2.5f;
    // The pointer: three discs, largest and faintest first.
    constexpr std::array<std::pair<float, juce::uint8>, 3> kPointerDiscs {
        { { 20.0f, 0x1F }, { 14.0f, 0x40 }, { 9.0f, 0xFF } }
    };
    constexpr float kValueBaselineWithUnit = 3.0f, kValueBaselineAlone = 5.0f;
    constexpr float kUnitPt = 9.0f, kUnitBaseline = 15.0f;

    // An absent kKnobRProp gives radius 0, which still draws the arcs and pointer, as points at
    // the centre.
    const int radius = integer (slider, kKnobRProp);
    const auto r = (float) radius;
    const juce::Point<float> c { (float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f };
    // The angle is a linear blend: from -2.4 to 2.4 rad at position 0.25 it is -1.2 rad.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();

    // Everything until endTransparencyLayer at the end goes into one 0.38 layer, so nothing in
    // between may return early.
    if (! enabled)
        g.beginTransparencyLayer (kDisabledKnobOpacity);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path track;
        track.addCentredArc (c.x, c.y, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (whiteA (kTrackAlpha));
        g.strokePath (track, { kTrackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    // The value arc is drawn only above 0.5% of the travel, so at the minimum only the faint track
    // shows.
    if (sliderPosProportional > kMinShownPosition)
    {
        juce::Path value;
        value.addCentredArc (c.x, c.y, r, r, 0.0f, rotaryStartAngle, angle, true);
        strokeGlowPath (g, value, kTrackWidth, accentDiagonal (value.getBounds()));
    }

    const auto q = knobCapRadius (radius);
    // The cap is drawn only when knobCapRadius gives a positive radius. It gets a shadow, then the
    // rim, then the cap 2.5 units in with its corner reduced to match.
    if (q > 0.0f)
    {
        const auto disc = juce::Rectangle<float> (2.0f * q, 2.0f * q).withCentre (c);
        juce::Path outline;
        outline.addEllipse (disc);
        dropShadow (g, outline, kShadowScale, kDiscShadow, false);
        fillRim (g, disc, q);
        fillCap (g, reducedBy (disc, kCapRim), reducedCorner (q, kCapRim));
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        const auto pointer = knobPointer (c, r, angle);
        // The discs go largest and faintest first, so the opaque 9-unit disc ends on top.
        for (const auto& [diameter, alpha] : kPointerDiscs)
        {
            g.setColour (whiteA (alpha));
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (pointer));
        }
    }

    // Disabled, the knob drops its unit and shows AUTO instead of its value.
    const auto unit = enabled ? slider.getProperties()[kKnobUnitProp].toString() : juce::String();
    const auto text = enabled ? knobText (slider) : juce::String ("AUTO");
    const auto basePt = knobValueBasePt (radius);
    auto font = VX9Fonts::boldPt (basePt);
    // The font is rebuilt only when knobValueFittedPt changes the size, for text too wide at the
    // base size.
    const auto fittedPt = knobValueFittedPt (basePt, font.getStringWidthFloat (text), radius);
    if (fittedPt != basePt)
        font = VX9Fonts::boldPt (fittedPt);
    const auto centred = juce::Justification::horizontallyCentred;
    drawText (g, text, font, juce::Colours::white, c.x,
              c.y + (unit.isNotEmpty() ? kValueBaselineWithUnit : kValueBaselineAlone), centred);
    if (unit.isNotEmpty())
        drawText (g, unit, VX9Fonts::boldPt (kUnitPt), whiteA (kCaptionAlpha), c.x, c.y + kUnitBaseline, centred);

    if (! enabled)
        g.endTransparencyLayer();
}

juce::Label* VX9LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The V4 label is kept but given the same bold 13 pt font that widestValueText measures with.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (VX9Fonts::boldPt (kTextBoxPt));
    label->setJustificationType (juce::Justification::centred);
    // Clicks go through the label to the knob; the editor it shows while editing takes them.
    label->setInterceptsMouseClicks (false, true);
    return label;
}

juce::Slider::SliderLayout VX9LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Only rotary sliders get the custom layout; others keep the V4 one.
    if (! slider.isRotary())
        return juce::LookAndFeel_V4::getSliderLayout (slider);

    juce::Slider::SliderLayout layout;
    // The knob fills the whole component, and the text box is placed by knobTextBoxBounds from the
    // radius and the widest value text.
    layout.sliderBounds = slider.getLocalBounds();
    layout.textBoxBounds = knobTextBoxBounds (slider.getWidth(), slider.getHeight(), integer (slider, kKnobRProp),
                                              widestValueText (slider));
    return layout;
}

//==============================================================================
void VX9LookAndFeel::drawCornerResizer (juce::Graphics& g, int width, int height, bool isMouseOver,
                                        bool isMouseDragging)
{
    const auto grip = resizerGrip ((float) width, (float) height);
    // The grip brightens both under the mouse and during a drag, so it stays lit if the pointer
    // leaves it mid-drag.
    g.setColour (whiteA (isMouseOver || isMouseDragging ? kGripHoverAlpha : kGripAlpha));
    for (const auto& stroke : grip.strokes)
        g.drawLine (stroke, grip.thickness);
}

//==============================================================================
juce::TextLayout VX9LookAndFeel::layoutTooltip (const juce::String& text) const
{
    constexpr float kTipPt = 12.0f;
    constexpr float kMaxWidth = 260.0f;
    const juce::Colour kTitleColour { 0xFFC9A8FF }, kBodyColour { 0xFFE4DFF2 };

    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    // The text splits at its first newline: "Gain\nSets level" gives the title "Gain" and the body
    // "\nSets level". Text with no newline is all title.
    const int lineBreak = text.indexOfChar ('\n');
    s.append (lineBreak < 0 ? text : text.substring (0, lineBreak), VX9Fonts::boldPt (kTipPt), kTitleColour);
    // A text ending in its only newline, such as "Gain\n", gets no body, since lineBreak + 1
    // equals the length.
    if (lineBreak >= 0 && lineBreak + 1 < text.length())
        s.append ("\n" + text.substring (lineBreak + 1), VX9Fonts::regularPt (kTipPt), kBodyColour);

    juce::TextLayout layout;
    // Lines wrap at 260 units, so the layout's width never exceeds kMaxWidth.
    layout.createLayout (s, kMaxWidth);
    return layout;
}

juce::Rectangle<int> VX9LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // Rounding up keeps fractional layout sizes from clipping: a width of 123.4 becomes 124.
    return tooltipBounds ((int) std::ceil (layout.getWidth()), (int) std::ceil (layout.getHeight()), screenPos,
                          parentArea);
}

void VX9LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    constexpr float kMargin = 9.0f;
    const juce::Rectangle<float> area ((float) width, (float) height);
    g.fillAll (popupBase);
    g.fillAll (whiteA (kSheenAlpha));
    g.setColour (whiteA (kOutlineAlpha));
    g.drawRect (area, 1.0f);
    // The text is drawn 9 units inside the outline, over the base and sheen.
    layoutTooltip (text).draw (g, area.reduced (kMargin));
}
