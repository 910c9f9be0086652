#include "ui/EditorTooltipWindow.h"

EditorTooltipWindow::EditorTooltipWindow (juce::Component& o, int delay) : owner (o), delayMs (delay)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
    // The pointer goes through the tip to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    owner.addChildComponent (this);
    owner.addMouseListener (this, true);
    startTimer (kPollMs);
}

EditorTooltipWindow::~EditorTooltipWindow()
{
    stopTimer();
    owner.removeMouseListener (this);
}

void EditorTooltipWindow::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, tipShowing, getWidth(), getHeight());
}

//==============================================================================
void EditorTooltipWindow::follow (const juce::MouseEvent& e)
{
    under = e.eventComponent;
    pointer = e.getEventRelativeTo (&owner).position;
}

void EditorTooltipWindow::restartRest()
{
    restPoint = pointer;
    restSinceMs = nowMs();
    restTip = tipUnderPointer();
}

juce::String EditorTooltipWindow::tipUnderPointer() const
{
    auto* c = under.getComponent();
    if (c == nullptr || buttonDown || ! c->isShowing() || c->isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        return client->getTooltip();
    return {};
}

void EditorTooltipWindow::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void EditorTooltipWindow::mouseMove (const juce::MouseEvent& e)
{
    follow (e);
    // The pointer rests while it stays near one place over one tip; the tip showing stays put
    // until the pointer leaves it for another.
    const auto tip = tipUnderPointer();
    if (tip != restTip || pointer.getDistanceFrom (restPoint) > kRestRadius)
        restartRest();
    if (tip != tipShowing)
        hide();
}

void EditorTooltipWindow::mouseExit (const juce::MouseEvent&)
{
    // Another component's enter follows when the pointer moved onto it.
    under = nullptr;
    hide();
}

void EditorTooltipWindow::mouseDown (const juce::MouseEvent& e)
{
    follow (e);
    buttonDown = true;
    hide();
}

void EditorTooltipWindow::mouseDrag (const juce::MouseEvent& e)
{
    // A drag holds the button down as the press did.
    mouseDown (e);
}

void EditorTooltipWindow::mouseUp (const juce::MouseEvent& e)
{
    follow (e);
    buttonDown = false;
    hide();
    // After a click or a drag the pointer must rest the whole delay again.
    restartRest();
}

void EditorTooltipWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    follow (e);
    hide();
    restartRest();
}

//==============================================================================
void EditorTooltipWindow::timerCallback()
{
    poll();
}

void EditorTooltipWindow::poll()
{
    const auto tip = tipUnderPointer();
    if (tip.isEmpty() || ! owner.isShowing())
    {
        hide();
        restTip = {};
        return;
    }
    if (isVisible())
    {
        if (tip != tipShowing)
        {
            hide();
            restartRest();
        }
        return;
    }
    if (tip != restTip)
    {
        restartRest();
        return;
    }
    if (nowMs() - restSinceMs >= (double) delayMs && mayShowTips())
        show (tip);
}

void EditorTooltipWindow::show (const juce::String& tip)
{
    tipShowing = tip;
    setBounds (getLookAndFeel().getTooltipBounds (tip, pointer.roundToInt(), owner.getLocalBounds()));
    setVisible (true);
    toFront (false);
    repaint();
}

void EditorTooltipWindow::hide()
{
    tipShowing = {};
    setVisible (false);
}
