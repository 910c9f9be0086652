// The feedback overlay: a dimmed veil over the editor with a glass card in its middle.

#include "feedback/FeedbackDialog.h"

#include "plugin/VX9Fonts.h"
#include "ui/Drawing.h"
#include "ui/Palette.h"
#include "ui/StyleProperties.h"

namespace
{
// The card's fixed size in the dialog's own units. cardBounds centres it, so in a dialog smaller
// than the card its edges fall outside the dialog's bounds.
constexpr int kCardWidth = 520;
constexpr int kCardHeight = 300;
constexpr int kCloseSize = 24;
constexpr int kCloseInset = 14;
/** The veil over the editor behind the card. */
constexpr juce::uint8 kVeilAlpha = 0xB0;
constexpr float kTitlePt = 16.0f;
constexpr int kTitleInset = 28;
constexpr int kTitleBaseline = 40;
constexpr float kClosePt = 10.5f;
} // namespace

VX9FeedbackDialog::VX9FeedbackDialog()
{
    // Escape reaches keyPressed only while the dialog holds keyboard focus, so the dialog has to
    // accept it.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (closeButton);
    closeButton.getProperties().set (vx9laf::kPillProp, 1);
    closeButton.getProperties().set (vx9laf::kChipProp, (double) kClosePt);
    closeButton.setTitle ("Close");
    // The close button, Escape and a click outside the card all go through requestClose, so
    // onClose is the one place where the owner hears of a close.
    closeButton.onClick = [this] { requestClose(); };
}

juce::Rectangle<int> VX9FeedbackDialog::cardBounds() const
{
    // For example, in a 960 x 540 dialog the card's top-left corner is at (220, 120): (960 - 520)
    // / 2 and (540 - 300) / 2.
    return getLocalBounds().withSizeKeepingCentre (kCardWidth, kCardHeight);
}

void VX9FeedbackDialog::paint (juce::Graphics& g)
{
    // The veil fills the whole dialog first, and the card and title are drawn over it.
    g.fillAll (vx9laf::bgBase.withAlpha (kVeilAlpha));
    const auto card = cardBounds();
    vx9laf::drawGlassRect (g, card.toFloat(), vx9laf::kGlassCorner);
    vx9laf::drawText (g, "Send feedback", VX9Fonts::boldPt (kTitlePt), juce::Colours::white,
                      (float) (card.getX() + kTitleInset), (float) (card.getY() + kTitleBaseline), juce::Justification::left);
}

void VX9FeedbackDialog::resized()
{
    const auto card = cardBounds();
    // The button is kCloseInset in from the card's top-right corner. With the card at (220, 120),
    // its right edge is 740, so the button sits at x 702 (740 - 14 - 24), y 134.
    closeButton.setBounds (card.getRight() - kCloseInset - kCloseSize, card.getY() + kCloseInset, kCloseSize, kCloseSize);
}

void VX9FeedbackDialog::mouseDown (const juce::MouseEvent& event)
{
    if (! cardBounds().contains (event.getPosition()))
        requestClose();
}

bool VX9FeedbackDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier held, or any other key, returns false, so the key is not consumed.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    requestClose();
    return true;
}

void VX9FeedbackDialog::requestClose()
{
    // While onClose is unset, close requests are dropped.
    if (onClose)
        onClose();
}
