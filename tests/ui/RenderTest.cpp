// Headless renders of the styled controls. Each test draws through the look and feel (or the
// drawing functions) into images, writes them as PNG files under the build tree for a person to
// look at (tests/pictures), and checks a few pixels against values worked out by hand from the
// colours and geometry the controls are drawn with.

#include "../common/Pictures.h"

#include "plugin/VX9Fonts.h"
#include "ui/ColourRules.h"
#include "ui/Drawing.h"
#include "ui/EditorDrawing.h"
#include "ui/Palette.h"
#include "ui/StyleProperties.h"
#include "ui/VX9LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using DrawFn = std::function<void (juce::Graphics&)>;

/** Pictures are written at three times the design size, so that the details show. */
constexpr float kPictureScale = 3.0f;

/** An image w x h at the scale, filled with the background, with draw called in units. */
juce::Image render (int w, int h, const DrawFn& draw, juce::Colour background = vx9laf::bgBase, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

/** Labelled pictures on the backdrop colour, written as one PNG file. Each picture is drawn when
    it is added, so that a control can change its state between pictures. */
class Sheet
{
public:
    void add (const juce::String& caption, int w, int h, const DrawFn& draw)
    {
        cells.push_back ({ caption, w, h, render (w, h, draw, juce::Colours::transparentBlack, kPictureScale) });
    }

    /** Writes the sheet to the pictures folder; true when the file was written. */
    bool write (const juce::String& fileName) const
    {
        constexpr int kGap = 24, kCaption = 14, kMaxRowWidth = 760;
        std::vector<juce::Rectangle<int>> places;
        int x = kGap, y = kGap, rowHeight = 0, width = 0;
        for (const auto& c : cells)
        {
            if (x > kGap && x + c.w > kMaxRowWidth)
            {
                x = kGap;
                y += rowHeight + kCaption + kGap;
                rowHeight = 0;
            }
            places.emplace_back (x, y, c.w, c.h);
            x += c.w + kGap;
            rowHeight = std::max (rowHeight, c.h);
            width = std::max (width, x);
        }
        const int height = y + rowHeight + kCaption + kGap;

        const auto image = render (
            width, height,
            [&] (juce::Graphics& g) {
            for (size_t i = 0; i < cells.size(); ++i)
            {
                const auto place = places[i].toFloat();
                vx9laf::drawText (g, cells[i].caption, VX9Fonts::regularPt (8.0f),
                                  juce::Colours::white.withAlpha (0.5f), place.getX(), place.getBottom() + 10.0f,
                                  juce::Justification::left);
                g.drawImage (cells[i].picture, place);
            }
            },
            vx9laf::bgBase, kPictureScale);

        return vx9test::writeTestPicture (image, fileName);
    }

private:
    struct Cell
    {
        juce::String caption;
        int w, h;
        juce::Image picture;
    };
    std::vector<Cell> cells;
};

/** dst with src laid over it at alpha (0..1), per channel, as an opaque colour. */
juce::Colour over (juce::Colour dst, juce::Colour src, float alpha)
{
    auto mix = [alpha] (juce::uint8 d, juce::uint8 s) { return (juce::uint8) std::lround (d + (s - d) * alpha); };
    return juce::Colour (mix (dst.getRed(), src.getRed()), mix (dst.getGreen(), src.getGreen()),
                         mix (dst.getBlue(), src.getBlue()));
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const int d = std::max (
        { std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
          std::abs (actual.getBlue() - expected.getBlue()), std::abs (actual.getAlpha() - expected.getAlpha()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " differs from "
                                         << expected.toDisplayString (true) << " by " << d;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

float luminance (juce::Colour c)
{
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}

/** A button or toggle drawn the way JUCE paints it, in a chosen mouse state. */
DrawFn paintButton (VX9LookAndFeel& laf, juce::Button& b, bool highlighted, bool down,
                    juce::Colour argument = juce::Colours::red)
{
    return [&laf, &b, highlighted, down, argument] (juce::Graphics& g) {
        if (auto* text = dynamic_cast<juce::TextButton*> (&b))
        {
            laf.drawButtonBackground (g, *text, argument, highlighted, down);
            laf.drawButtonText (g, *text, highlighted, down);
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&b))
            laf.drawToggleButton (g, *toggle, highlighted, down);
    };
}

/** Holds the look and feel before the components, so that they let go of it first. */
struct RenderFixture : ::testing::Test
{
    VX9LookAndFeel laf;
};

struct Buttons : RenderFixture
{
    juce::TextButton learn { "LEARN" }, help, chip { "FET" }, litChip { "VCA" }, amberChip { "AUTO" }, undo, redo,
        drop { "Vocal  Lead" }, plain { "plain" };
    juce::Component disabledParent;

    void SetUp() override
    {
        learn.getProperties().set (vx9laf::kLearnProp, true);
        learn.setSize (160, 40);
        help.getProperties().set (vx9laf::kHelpProp, true);
        help.setSize (22, 22);
        chip.getProperties().set (vx9laf::kPillProp, vx9laf::kChipPlain);
        litChip.getProperties().set (vx9laf::kPillProp, vx9laf::kChipLit);
        amberChip.getProperties().set (vx9laf::kPillProp, vx9laf::kChipAmberText);
        amberChip.getProperties().set (vx9laf::kChipProp, 12.0);
        for (auto* c : { &chip, &litChip, &amberChip })
            c->setSize (64, 22);
        undo.getProperties().set (vx9laf::kArrowProp, vx9laf::kArrowUndo);
        redo.getProperties().set (vx9laf::kArrowProp, vx9laf::kArrowRedo);
        undo.setSize (36, 36);
        redo.setSize (36, 36);
        drop.getProperties().set (vx9laf::kDropProp, true);
        drop.setSize (200, 40);
        plain.setSize (64, 22);
    }
};
} // namespace

TEST_F (Buttons, PicturesAndPixels)
{
    Sheet sheet;
    sheet.add ("LEARN off", 160, 40, paintButton (laf, learn, false, false));
    sheet.add ("LEARN off, hover", 160, 40, paintButton (laf, learn, true, false));
    learn.setToggleState (true, juce::dontSendNotification);
    sheet.add ("LEARN on", 160, 40, paintButton (laf, learn, false, false));
    sheet.add ("help", 22, 22, paintButton (laf, help, false, false));
    sheet.add ("help hover", 22, 22, paintButton (laf, help, true, false));
    sheet.add ("chip", 64, 22, paintButton (laf, chip, false, false));
    sheet.add ("chip hover", 64, 22, paintButton (laf, chip, true, false));
    sheet.add ("lit", 64, 22, paintButton (laf, litChip, false, false));
    sheet.add ("lit hover", 64, 22, paintButton (laf, litChip, true, false));
    sheet.add ("amber 12pt", 64, 22, paintButton (laf, amberChip, false, false));
    sheet.add ("undo", 36, 36, paintButton (laf, undo, false, false));
    sheet.add ("redo hover", 36, 36, paintButton (laf, redo, true, false));
    sheet.add ("drop-down", 200, 40, paintButton (laf, drop, false, false));
    sheet.add ("drop-down hover", 200, 40, paintButton (laf, drop, true, false));
    drop.getProperties().set (vx9laf::kOpenProp, true);
    sheet.add ("drop-down open", 200, 40, paintButton (laf, drop, true, false));
    sheet.add ("no style", 64, 22, paintButton (laf, plain, false, false));
    disabledParent.addChildComponent (chip);
    disabledParent.addChildComponent (undo);
    disabledParent.setEnabled (false);
    sheet.add ("chip, parent disabled", 64, 22, paintButton (laf, chip, true, false));
    sheet.add ("undo disabled", 36, 36, paintButton (laf, undo, true, false));
    EXPECT_TRUE (sheet.write ("buttons.png"));
    disabledParent.setEnabled (true);
    drop.getProperties().remove (vx9laf::kOpenProp);
    learn.setToggleState (false, juce::dontSendNotification);

    // LEARN on: the pill is filled with 0xFF150D2A; at (80, 12) neither the ring (7 +- 2.5) nor
    // the text (baseline 26, caps 10 units high) reaches.
    learn.setButtonText ({});
    learn.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (render (160, 40, paintButton (laf, learn, false, false)).getPixelAt (80, 12),
                       juce::Colour (0xFF150D2A), 1));

    // A lit chip without text at (30.5, 6.5): the accent gradient runs from x = -0.5 to 64.5, so
    // 31 / 65 of the way, 0.867 of the way from violet (0x8B5CF6) to pink (0xFF4F8B).
    litChip.setButtonText ({});
    const auto lit = render (64, 22, paintButton (laf, litChip, false, false)).getPixelAt (30, 6);
    EXPECT_TRUE (near (lit, juce::Colour (0xFF8B5CF6).interpolatedWith (juce::Colour (0xFFFF4F8B), 0.867f), 4));

    // Amber chip text: somewhere a glyph covers a whole pixel in amber.
    const auto amberImage = render (64, 22, paintButton (laf, amberChip, false, false));
    int closest = 255;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto c = amberImage.getPixelAt (x, y);
            closest = std::min (closest, std::max ({ std::abs (c.getRed() - 0xFF), std::abs (c.getGreen() - 0xA5),
                                                     std::abs (c.getBlue() - 0x3D) }));
        }
    EXPECT_LE (closest, 3);

    // The drop-down's chevron points down while closed, up while open: the stroke through
    // (174, 24) - (179, 19) crosses pixel (178, 19), the one through (174, 18) - (179, 23) pixel (178, 22).
    const auto closed = render (200, 40, paintButton (laf, drop, false, false));
    drop.getProperties().set (vx9laf::kOpenProp, true);
    const auto open = render (200, 40, paintButton (laf, drop, false, false));
    EXPECT_GT (luminance (closed.getPixelAt (178, 22)), luminance (closed.getPixelAt (178, 19)) + 60.0f);
    EXPECT_GT (luminance (open.getPixelAt (178, 19)), luminance (open.getPixelAt (178, 22)) + 60.0f);
}

TEST_F (Buttons, StatesThatMustNotShow)
{
    struct Case
    {
        const char* name;
        juce::TextButton* button;
    } styled[] { { "LEARN", &learn }, { "help", &help },      { "chip", &chip },
                 { "undo", &undo },   { "drop-down", &drop }, { "no style", &plain } };
    for (const auto& c : styled)
    {
        SCOPED_TRACE (c.name);
        const int w = c.button->getWidth(), h = c.button->getHeight();
        EXPECT_TRUE (sameImage (render (w, h, paintButton (laf, *c.button, true, false, juce::Colours::red)),
                                render (w, h, paintButton (laf, *c.button, true, false, juce::Colours::blue))))
            << "the colour argument has no effect";
    }

    const auto closed = render (200, 40, paintButton (laf, drop, false, false));
    drop.getProperties().set (vx9laf::kOpenProp, true);
    const auto open = render (200, 40, paintButton (laf, drop, false, false));
    EXPECT_TRUE (sameImage (render (200, 40, paintButton (laf, drop, true, false)), open))
        << "an open drop-down shows no hover";
    EXPECT_FALSE (sameImage (open, closed)) << "but differs from a closed one";

    disabledParent.addChildComponent (chip);
    disabledParent.setEnabled (false);
    EXPECT_TRUE (sameImage (render (64, 22, paintButton (laf, chip, true, false)),
                            render (64, 22, paintButton (laf, chip, false, false))))
        << "a chip under a disabled parent shows no hover";
}

TEST_F (RenderFixture, SwitchAndChipToggles)
{
    juce::ToggleButton drive, autoGain ("AUTO GAIN");
    drive.getProperties().set (vx9laf::kSwitchProp, true);
    drive.setButtonText ("DRIVE");
    drive.setSize (44, 24);
    autoGain.getProperties().set (vx9laf::kChipProp, 10.0);
    autoGain.setSize (84, 22);

    Sheet sheet;
    sheet.add ("switch off", 44, 24, paintButton (laf, drive, false, false));
    sheet.add ("switch off hover", 44, 24, paintButton (laf, drive, true, false));
    sheet.add ("chip toggle off", 84, 22, paintButton (laf, autoGain, false, false));
    const auto off = render (44, 24, paintButton (laf, drive, false, false));
    drive.setToggleState (true, juce::dontSendNotification);
    autoGain.setToggleState (true, juce::dontSendNotification);
    sheet.add ("switch on", 44, 24, paintButton (laf, drive, false, false));
    sheet.add ("chip toggle on", 84, 22, paintButton (laf, autoGain, false, false));
    EXPECT_TRUE (sheet.write ("toggles.png"));

    // On, the thumb (a dark cap) sits right, the lit track shows left; off, the thumb sits left.
    const auto on = render (44, 24, paintButton (laf, drive, false, false));
    EXPECT_GT (on.getPixelAt (8, 12).getRed(), on.getPixelAt (32, 12).getRed() + 30);
    EXPECT_LT (luminance (on.getPixelAt (32, 12)), 90.0f);
    EXPECT_FALSE (sameImage (on, off));
    EXPECT_LT (luminance (off.getPixelAt (12, 12)), luminance (on.getPixelAt (12, 12)));

    // The caption is not the switch's to draw: it is the same without text.
    drive.setButtonText ({});
    EXPECT_TRUE (sameImage (on, render (44, 24, paintButton (laf, drive, false, false))));
}

namespace
{
/** A knob as the editor makes it: 100 x 100, track radius 30, pointer from -140 to 140 degrees. */
struct Knob
{
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };

    Knob (VX9LookAndFeel& laf, double value, int radius = 30, const char* unit = "dB", int decimals = 1)
    {
        slider.setLookAndFeel (&laf);
        slider.setRange (-60.0, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setRotaryParameters (juce::degreesToRadians (220.0f), juce::degreesToRadians (500.0f), true);
        slider.getProperties().set (vx9laf::kKnobRProp, radius);
        slider.getProperties().set (vx9laf::kKnobUnitProp, unit);
        slider.getProperties().set (vx9laf::kKnobDecProp, decimals);
        slider.setSize (100, 100);
        slider.setVisible (true);
    }

    ~Knob() { slider.setLookAndFeel (nullptr); }

    DrawFn paint()
    {
        return [this] (juce::Graphics& g) { slider.paintEntireComponent (g, true); };
    }
};
} // namespace

TEST_F (RenderFixture, Knobs)
{
    Knob low (laf, -60.0), middle (laf, -30.0), high (laf, 0.0), tiny (laf, -0.04), small (laf, -12.0, 24, "ms", 0),
        wide (laf, -59.876, 30, "", 3), disabled (laf, -30.0);
    disabled.slider.setEnabled (false);

    Sheet sheet;
    sheet.add ("-60 dB", 100, 100, low.paint());
    sheet.add ("-30 dB", 100, 100, middle.paint());
    sheet.add ("0 dB", 100, 100, high.paint());
    sheet.add ("-0.04 shows 0.0", 100, 100, tiny.paint());
    sheet.add ("radius 24, ms", 100, 100, small.paint());
    sheet.add ("3 decimals shrink", 100, 100, wide.paint());
    sheet.add ("disabled: AUTO", 100, 100, disabled.paint());
    EXPECT_TRUE (sheet.write ("knobs.png"));

    // The pointer's opaque core (9 units across) sits on the track: at -140 degrees for the
    // lowest value, (50 - 30 sin 140, 50 + 30 cos 140) = (30.7, 73.0); at 0 degrees for the
    // middle, (50, 20); at 140 degrees for the highest, (69.3, 73.0).
    struct Case
    {
        const char* name;
        Knob* knob;
        juce::Point<int> pointer, elsewhere;
    } cases[] { { "lowest", &low, { 30, 72 }, { 69, 72 } },
                { "middle", &middle, { 49, 20 }, { 30, 72 } },
                { "highest", &high, { 69, 72 }, { 30, 72 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = render (100, 100, c.knob->paint());
        EXPECT_TRUE (near (image.getPixelAt (c.pointer.x, c.pointer.y), juce::Colours::white, 2));
        EXPECT_LT (luminance (image.getPixelAt (c.elsewhere.x, c.elsewhere.y)), 200.0f);
    }

    // Disabled, the knob is drawn at 38 % opacity: the pointer's white core over the backdrop.
    const auto faded = render (100, 100, disabled.paint());
    EXPECT_TRUE (near (faded.getPixelAt (49, 20), over (vx9laf::bgBase, juce::Colours::white, 0.38f), 2));

    // The value text box is there, but the knob draws the value: the label paints nothing.
    ASSERT_EQ (middle.slider.getNumChildComponents(), 1);
    auto* box = dynamic_cast<juce::Label*> (middle.slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (20, 39, 60, 22));
    const auto boxImage = render (
        60, 22, [&] (juce::Graphics& g) { laf.drawLabel (g, *box); }, juce::Colours::transparentBlack);
    EXPECT_TRUE (sameImage (boxImage, juce::Image (juce::Image::ARGB, 60, 22, true)));
}

TEST_F (RenderFixture, LabelAndTooltip)
{
    juce::Label caption ({}, "THRESHOLD");
    caption.setLookAndFeel (&laf);
    caption.setSize (120, 24);
    caption.setFont (VX9Fonts::boldPt (12.0f));

    const juce::String tip ("Threshold\nLevel above which the compressor starts to reduce the gain.");
    const auto tipBounds = laf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 1000 });

    Sheet sheet;
    sheet.add ("label", 120, 24, [&] (juce::Graphics& g) { laf.drawLabel (g, caption); });
    sheet.add ("tooltip", tipBounds.getWidth(), tipBounds.getHeight(),
               [&] (juce::Graphics& g) { laf.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight()); });
    EXPECT_TRUE (sheet.write ("label_tooltip.png"));

    // The label's text is white at 0x85: fully covered pixels carry exactly that alpha.
    const auto text = render (
        120, 24, [&] (juce::Graphics& g) { laf.drawLabel (g, caption); }, juce::Colours::transparentBlack);
    int maxAlpha = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            maxAlpha = std::max (maxAlpha, (int) text.getPixelAt (x, y).getAlpha());
    EXPECT_NEAR (maxAlpha, 0x85, 1);
    caption.setLookAndFeel (nullptr);

    // The tooltip: popupBase under a white film of 0x0D, its edge outlined in white at 0x4C.
    const auto tipImage = render (tipBounds.getWidth(), tipBounds.getHeight(), [&] (juce::Graphics& g) {
        laf.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
    });
    const auto inside = over (vx9laf::popupBase, juce::Colours::white, 13.0f / 255.0f);
    EXPECT_TRUE (near (tipImage.getPixelAt (4, 4), inside, 1));
    EXPECT_TRUE (near (tipImage.getPixelAt (0, tipBounds.getHeight() / 2),
                       over (inside, juce::Colours::white, 0x4C / 255.0f), 2));
    EXPECT_GE (tipBounds.getHeight(), 18 + 3 * 12) << "title and a wrapped body";
    EXPECT_LE (tipBounds.getWidth(), 260 + 18);
}

TEST_F (RenderFixture, PopupMenu)
{
    struct Item
    {
        const char* text;
        bool separator, active, highlighted, ticked, subMenu;
    };
    const Item items[] {
        { "Vocal", false, true, false, false, true },
        { "Drum", false, true, true, false, true },
        { "", true, true, false, false, false },
        { "Lead", false, true, false, true, false },
        { "Backing", false, true, true, false, false },
        { "Inactive", false, false, false, false, false },
        { "Inactive ticked", false, false, false, true, false },
    };
    constexpr int kWidth = 200;
    constexpr int kBorder = 6;
    auto paintMenu = [&] (juce::Graphics& g) {
        int height = 2 * kBorder;
        for (const auto& item : items)
            height += item.separator ? 8 : 24;
        laf.drawPopupMenuBackground (g, kWidth, height);
        int y = kBorder;
        for (const auto& item : items)
        {
            const int h = item.separator ? 8 : 24;
            laf.drawPopupMenuItem (g, { kBorder, y, kWidth - 2 * kBorder, h }, item.separator, item.active,
                                   item.highlighted, item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
            y += h;
        }
    };
    Sheet sheet;
    sheet.add ("pop-up menu", kWidth, 176, paintMenu);
    EXPECT_TRUE (sheet.write ("popup_menu.png"));

    const auto menu = render (kWidth, 176, paintMenu);
    const auto film = over (over (vx9laf::bgBase, vx9laf::popupBase, 0xF0 / 255.0f), juce::Colours::white,
                            13.0f / 255.0f);
    EXPECT_TRUE (near (menu.getPixelAt (100, 3), film, 2)) << "the menu's background";

    // "Lead" (ticked, not under the mouse) is selected: its area washed with white at 0x24, far
    // from its text and tick. Items start at y = 6, 30, 54, 62, 86...
    EXPECT_TRUE (near (menu.getPixelAt (170, 66), over (film, juce::Colours::white, 0x24 / 255.0f), 2));
    // "Vocal" (not highlighted) is not.
    EXPECT_TRUE (near (menu.getPixelAt (150, 10), film, 2));
    // "Drum" (highlighted, with a sub-menu): the accent gradient at 0.9 opacity, near violet at its left.
    EXPECT_TRUE (near (menu.getPixelAt (8, 42), over (film, vx9laf::violet, 0.9f), 6));

    // A highlighted inactive item is not selected; a ticked one is.
    const juce::Rectangle<int> area (0, 0, 188, 24);
    auto item = [&] (bool highlighted, bool ticked) {
        return render (188, 24, [&, highlighted, ticked] (juce::Graphics& g) {
            laf.drawPopupMenuItem (g, area, false, false, highlighted, ticked, false, "Item", {}, nullptr, nullptr);
        });
    };
    EXPECT_TRUE (sameImage (item (true, false), item (false, false)));
    EXPECT_FALSE (sameImage (item (false, true), item (false, false)));
}

TEST_F (RenderFixture, DrawingFunctions)
{
    const juce::Colour amber = vx9laf::amber;
    Sheet sheet;
    sheet.add ("glass rect", 240, 140, [] (juce::Graphics& g) {
        vx9laf::drawGlassRect (g, { 20.0f, 10.0f, 200.0f, 90.0f }, vx9laf::kGlassCorner);
    });
    sheet.add ("bezel", 60, 40, [] (juce::Graphics& g) {
        vx9laf::drawBezel (g, { 60.0f, 40.0f }, 12.0f, false, false);
    });
    sheet.add ("bezel hover active", 60, 40, [] (juce::Graphics& g) {
        vx9laf::drawBezel (g, { 60.0f, 40.0f }, 12.0f, true, true);
    });
    sheet.add ("chip", 70, 22, [] (juce::Graphics& g) {
        vx9laf::drawChip (g, { 70.0f, 22.0f }, "OPTO", false, false, 11.0f, nullptr);
    });
    sheet.add ("chip lit hover", 70, 22, [] (juce::Graphics& g) {
        vx9laf::drawChip (g, { 70.0f, 22.0f }, "OPTO", true, true, 11.0f, nullptr);
    });
    sheet.add ("chip amber", 70, 22, [&] (juce::Graphics& g) {
        vx9laf::drawChip (g, { 70.0f, 22.0f }, "OPTO", false, true, 11.0f, &amber);
    });
    sheet.add ("glow path", 120, 120, [] (juce::Graphics& g) {
        juce::Path arc;
        arc.addCentredArc (60.0f, 60.0f, 45.0f, 45.0f, 0.0f, juce::degreesToRadians (-140.0f),
                           juce::degreesToRadians (60.0f), true);
        vx9laf::strokeGlowPath (g, arc, 8.0f, vx9laf::accentDiagonal (arc.getBounds()));
    });
    sheet.add ("hints", 180, 60, [] (juce::Graphics& g) {
        const juce::Rectangle<int> rect (10, 0, 160, 60);
        drawHint (g, rect, 16, 14, "Play some audio to start listening",
                  juce::Colours::white.withAlpha ((juce::uint8) 0xBD));
        drawHint (g, rect, 50, 14, "Listening...", vx9laf::amber);
    });
    EXPECT_TRUE (sheet.write ("drawing.png"));

    // Two of the backdrop's glows, at design scale.
    EXPECT_TRUE (vx9test::writeTestPicture (render (
                                                960, 540,
                                                [] (juce::Graphics& g) {
        paintGlow (g, { 170.0f, 130.0f }, 230.0f, juce::Colour (90, 53, 200), 0.8f);
        paintGlow (g, { 660.0f, 30.0f }, 130.0f, juce::Colour (201, 121, 47), 0.42f);
                                                }),
                                            "glow.png"));

    // Glass: in the middle the fill is white at (0x1A + 0x09) / 2 over the backdrop, and no shadow
    // darkens it; below the panel the shadow does.
    const auto glass = render (240, 140, [] (juce::Graphics& g) {
        vx9laf::drawGlassRect (g, { 20.0f, 10.0f, 200.0f, 90.0f }, 22.0f);
    });
    EXPECT_TRUE (near (glass.getPixelAt (120, 54), over (vx9laf::bgBase, juce::Colours::white, 17.5f / 255.0f), 2));
    const auto below = glass.getPixelAt (120, 104);
    EXPECT_LT (below.getRed(), vx9laf::bgBase.getRed());
    EXPECT_LT (below.getBlue(), vx9laf::bgBase.getBlue());

    // A glow of radius 40 peaks at the Gaussian's mass within the disc, 1 - exp (-40^2 / 9800),
    // and is gone 210 units beyond the disc.
    const auto glow = render (
        600, 600,
        [] (juce::Graphics& g) {
        paintGlow (g, { 300.0f, 300.0f }, 40.0f, juce::Colours::white, 1.0f);
        },
        juce::Colours::black);
    EXPECT_NEAR (glow.getPixelAt (300, 300).getRed(), 255.0 * (1.0 - std::exp (-1600.0 / 9800.0)), 3.0);
    EXPECT_GT (glow.getPixelAt (300, 300).getRed(), glow.getPixelAt (380, 300).getRed());
    EXPECT_LE (glow.getPixelAt (300, 551).getRed(), 1);

    // Undo and redo arrows: the arc tops out at (18, 9.5); the head sits left for undo, right for redo.
    auto arrow = [] (bool redo) {
        return render (
            36, 36,
            [redo] (juce::Graphics& g) {
            vx9laf::drawUndoArrow (g, { 36.0f, 36.0f }, redo, juce::Colours::white);
            },
            juce::Colours::black);
    };
    const auto undoImage = arrow (false), redoImage = arrow (true);
    EXPECT_GT (undoImage.getPixelAt (17, 9).getRed(), 200);
    EXPECT_GT (redoImage.getPixelAt (18, 9).getRed(), 200);
    EXPECT_GT (undoImage.getPixelAt (9, 20).getRed(), 200);
    EXPECT_LT (undoImage.getPixelAt (26, 20).getRed(), 60);
    EXPECT_GT (redoImage.getPixelAt (26, 20).getRed(), 200);
    EXPECT_LT (redoImage.getPixelAt (9, 20).getRed(), 60);

    // A hint without blanks stays on one line however narrow its rectangle; one with blanks is
    // split onto a second line 14 units lower.
    auto hint = [] (const char* text) {
        return render (
            100, 40,
            [text] (juce::Graphics& g) {
            drawHint (g, { 20, 0, 60, 40 }, 12, 14, text, juce::Colours::white);
            },
            juce::Colours::black);
    };
    auto inkInRows = [] (const juce::Image& image, int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink = std::max (ink, (int) image.getPixelAt (x, y).getRed());
        return ink;
    };
    const auto oneLine = hint ("Listening..."), twoLines = hint ("Play some audio");
    EXPECT_GT (inkInRows (oneLine, 2, 14), 200);
    EXPECT_EQ (inkInRows (oneLine, 16, 40), 0);
    EXPECT_GT (inkInRows (twoLines, 16, 28), 200);
}

TEST_F (RenderFixture, ShadowLayersGrowWithoutHoles)
{
    // One layer grown by 10 units at 0.5: the circle of radius 30 becomes a solid disc of radius 40,
    // half black, whichever way the circle's path runs.
    const std::vector<vx9laf::ShadowLayer> layer { { 0.0f, 10.0f, 0.5f } };
    for (const bool reversed : { false, true })
    {
        SCOPED_TRACE (reversed ? "counter-clockwise" : "clockwise");
        juce::Path circle;
        circle.addEllipse (20.0f, 20.0f, 60.0f, 60.0f);
        if (reversed)
            circle.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, 50.0f, 50.0f));
        const auto image = render (
            100, 100, [&] (juce::Graphics& g) { vx9laf::dropShadow (g, circle, 1.0f, layer, false); },
            juce::Colours::white);
        const auto half = juce::Colour (0x80, 0x80, 0x80);
        for (const int x : { 50, 76, 83, 87 })
        {
            SCOPED_TRACE (x);
            EXPECT_TRUE (near (image.getPixelAt (x, 50), half, 2));
        }
        EXPECT_TRUE (near (image.getPixelAt (93, 50), juce::Colours::white, 0));
    }
}
