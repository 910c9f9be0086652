// Headless pictures of the widgets as the editor shows them, written under the build tree
// (tests/pictures) for a person to look at: the TARGET marker available, detached and hovered,
// the character chips selected, hovered and with the AUTO ring, and a knob.

#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/Pictures.h"

#include "plugin/ParameterIds.h"
#include "state/StateKeys.h"
#include "ui/ChoiceChips.h"
#include "ui/Palette.h"
#include "ui/StyleProperties.h"
#include "ui/TargetMarker.h"
#include "ui/VX9Knob.h"
#include "ui/VX9LookAndFeel.h"
#include "ui/WidgetRules.h"

#include <gtest/gtest.h>

namespace
{
/** Pictures are written at three times the design size, so that the details show. */
constexpr float kPictureScale = 3.0f;

/** The component painted (with its children) over the backdrop colour, at the picture scale. */
juce::Image picture (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * kPictureScale),
                       juce::roundToInt ((float) c.getHeight() * kPictureScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (kPictureScale));
    g.fillAll (vx9laf::bgBase);
    c.paintEntireComponent (g, true);
    return image;
}

/** The marker's picture cut to the square of side kMarkerCrop units about its handle, over a
    thin ring on the track for orientation. */
constexpr float kMarkerCrop = 90.0f;

juce::Image markerPicture (TargetMarker& marker, juce::Point<float> handle)
{
    const auto full = picture (marker);
    juce::Image withTrack (juce::Image::ARGB, full.getWidth(), full.getHeight(), true);
    {
        juce::Graphics g (withTrack);
        g.drawImageAt (full, 0, 0);
        g.addTransform (juce::AffineTransform::scale (kPictureScale));
        const auto c = (marker.centre - marker.getPosition()).toFloat();
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * marker.radius, 2.0f * marker.radius).withCentre (c), 1.0f);
        marker.paint (g); // the handle above the ring
    }
    const auto crop = juce::Rectangle<float> (kMarkerCrop, kMarkerCrop).withCentre (handle) * kPictureScale;
    return withTrack.getClippedImage (crop.toNearestInt().getIntersection (withTrack.getBounds()));
}

/** Pictures side by side, in one image. */
juce::Image row (const std::vector<juce::Image>& images)
{
    constexpr int kGap = 12;
    int width = kGap, height = 0;
    for (const auto& i : images)
    {
        width += i.getWidth() + kGap;
        height = std::max (height, i.getHeight());
    }
    juce::Image out (juce::Image::ARGB, width, height + 2 * kGap, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colours::black);
    int x = kGap;
    for (const auto& i : images)
    {
        g.drawImageAt (i, x, kGap);
        x += i.getWidth() + kGap;
    }
    return out;
}

/** The pixel of a picture at a point given in the component's units. */
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> units)
{
    const auto p = (units * kPictureScale).roundToInt();
    return image.getPixelAt (p.x, p.y);
}
} // namespace

TEST (WidgetPictures, TargetMarker)
{
    vx9test::WidgetHost host (true);
    juce::Component parent;
    parent.setSize (960, 540);
    TargetMarker marker (host.processor);
    parent.addAndMakeVisible (marker);
    marker.centre = { 480, 206 };
    marker.radius = 106.0f;
    marker.setBounds (346, 72, 268, 268);
    marker.refreshView();
    ASSERT_TRUE (marker.targetAvailable);
    const juce::Point<float> centre { 134.0f, 134.0f };
    const float angle = vx9ui::targetAngleDeg (marker.targetViewDb);
    // The middle of the triangle, and a point of the stem's glow only.
    const auto inTriangle = vx9ui::pointOnAngle (centre, 106.0f + 16.0f, angle);
    const auto besideStem = vx9ui::pointOnAngle (centre, 106.0f, angle)
                            + juce::Point<float> (2.5f, 0.0f).rotatedAboutOrigin (juce::degreesToRadians (angle));

    const auto handle = vx9ui::pointOnAngle (centre, 106.0f, angle);
    const auto available = picture (marker);
    const auto availableCrop = markerPicture (marker, handle);
    vx9test::Pointer pointer (marker);
    pointer.enter (handle);
    const auto hover = picture (marker);
    const auto hoverCrop = markerPicture (marker, handle);
    pointer.exit ({});
    const bool appliedOpto = (int) host.stateProperty (vx9::keys::appliedCharacter) == vx9::kCharacterOpto;
    host.set (IDs::character, (float) (appliedOpto ? vx9::kCharacterVca : vx9::kCharacterOpto));
    host.processor.refreshTargetView();
    marker.refreshView();
    ASSERT_TRUE (marker.targetDetached);
    const auto detached = picture (marker);
    const auto detachedCrop = markerPicture (marker, handle);
    // A reachable maximum of 6 dB, just above the handle, shows the limit tick.
    marker.targetMaxDb = 6.0f;
    const auto limited = markerPicture (marker, handle);
    marker.refreshView();

    EXPECT_TRUE (vx9test::writeTestPicture (row ({ availableCrop, detachedCrop, hoverCrop, limited }),
                                            "widgets-target-marker.png"));

    // Amber in full, faded over the backdrop when detached, lighter under the pointer.
    EXPECT_EQ (pixelAt (available, inTriangle).getARGB(), vx9laf::amber.getARGB());
    EXPECT_EQ (pixelAt (hover, inTriangle).getARGB(), vx9ui::markerHandleColour (true).getARGB());
    const auto faded = pixelAt (detached, inTriangle);
    EXPECT_NEAR (faded.getRed(), vx9laf::bgBase.getRed() + 0.35f * (255 - vx9laf::bgBase.getRed()), 2.0f);
    // Only the hovered handle glows beside its stem.
    EXPECT_EQ (pixelAt (available, besideStem).getARGB(), vx9laf::bgBase.getARGB());
    EXPECT_NE (pixelAt (hover, besideStem).getARGB(), vx9laf::bgBase.getARGB());
}

TEST (WidgetPictures, ChoiceChips)
{
    vx9test::WidgetHost host (true);
    ChoiceChips chips (host.processor, *host.processor.parameters.getParameter (IDs::character.getParamID()),
                       { "AUTO", "OPTO", "FET", "VCA" }, 10.5f);
    chips.setCells ({ { 372, 382, 51, 22 }, { 427, 382, 51, 22 }, { 482, 382, 51, 22 }, { 537, 382, 51, 22 } });
    vx9test::Pointer pointer (chips);

    host.set (IDs::character, (float) vx9::kCharacterOpto);
    const auto selected = picture (chips);
    pointer.move (chips.cells[3].getCentre().toFloat());
    const auto hover = picture (chips);
    pointer.exit ({});
    host.set (IDs::character, (float) vx9::kCharacterAuto);
    chips.setAutoPick (host.processor.autoCharacter.load());
    const auto autoRing = picture (chips);

    EXPECT_TRUE (vx9test::writeTestPicture (row ({ selected, hover, autoRing }), "widgets-choice-chips.png"));
    // The ring's top edge runs half a unit inside AUTO's cell; without the ring only the chip's
    // own faint outline lies there.
    const juce::Point<float> ringTop { (float) chips.cells[0].getCentreX(), 0.5f };
    EXPECT_GT (pixelAt (autoRing, ringTop).getBrightness(), pixelAt (selected, ringTop).getBrightness());
}

TEST (WidgetPictures, Knob)
{
    vx9test::WidgetHost host;
    VX9LookAndFeel laf;
    juce::Component parent;
    parent.setLookAndFeel (&laf);
    parent.setSize (200, 200);
    {
        VX9Knob knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 22);
        knob.getProperties().set (vx9laf::kKnobUnitProp, ":1");
        knob.getProperties().set (vx9laf::kKnobDecProp, 1);
        knob.getProperties().set (vx9laf::kKnobRProp, 34);
        parent.addAndMakeVisible (knob);
        knob.setBounds (50, 50, 88, 88);
        juce::AudioProcessorValueTreeState::SliderAttachment attachment (host.processor.parameters,
                                                                         IDs::ratio.getParamID(), knob);
        host.set (IDs::ratio, 6.0f);
        EXPECT_TRUE (vx9test::writeTestPicture (picture (knob), "widgets-knob.png"));
        parent.removeChildComponent (&knob);
    }
    parent.setLookAndFeel (nullptr);
}
