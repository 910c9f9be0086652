// The knobs' value editors in the editor, opened as a user opens them (a double-click on the
// knob's face): each holds its parameter's texts whole, units included, typed or shown, inside
// its knob and its panel and clear of the other knobs' editors; and at the smallest, the design
// and the largest window size a typed "-24.0 dB" shows whole on a small knob.

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/Pictures.h"
#include "plugin/ParameterIds.h"
#include "ui/LafGeometry.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** The smallest, the design and the largest window width. */
constexpr std::array<int, 3> kWidths { 720, 960, 1280 };

/** Normalised steps at which a parameter's texts are sampled across its whole range. */
constexpr int kTextSamples = 2000;

/** An editor on a fresh processor at a width. */
struct EditorRig
{
    explicit EditorRig (int width)
    {
        editor.setSize (width, vx9ui::EditorSize::heightFor (width));
        editor.timerCallback();
    }

    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor { host.processor };
};

juce::Label* valueBox (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** Opens the knob's value editor with a double-click on the middle of its face, as a user
    does; null when none opened. */
juce::TextEditor* openValueEditor (juce::Slider& knob)
{
    vx9test::Pointer (knob).doubleClick (knob.getLocalBounds().getCentre().toFloat());
    auto* box = valueBox (knob);
    return box != nullptr && box->isBeingEdited() ? box->getCurrentTextEditor() : nullptr;
}

juce::Viewport* viewportOf (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport;
    return nullptr;
}

/** The width right of where a value editor starts its text: inside its frame and past the
    indent. */
int innerWidth (const juce::TextEditor& editor)
{
    return editor.getWidth() - editor.getBorder().getLeftAndRight() - editor.getLeftIndent();
}

/** Types text into an open value editor in place of what it shows, as a user does after the
    double-click has selected it all. */
void typeInto (juce::TextEditor& editor, const juce::String& text)
{
    editor.selectAll();
    editor.insertTextAtCaret (text);
}

/** The parameter's texts over its whole range, and the three the editor gives its knob: at
    the minimum, the maximum and the default. */
struct ParameterTexts
{
    juce::StringArray sampled, ends;
};

ParameterTexts textsOf (const juce::RangedAudioParameter& parameter)
{
    ParameterTexts texts;
    for (int i = 0; i <= kTextSamples; ++i)
        texts.sampled.addIfNotAlreadyThere (parameter.getText ((float) i / (float) kTextSamples, 0));
    for (const float normalised : { 0.0f, 1.0f, parameter.getDefaultValue() })
        texts.ends.add (parameter.getText (normalised, 0));
    return texts;
}

/** Ink of the value editor's text: white or nearly so. The editor's ground, its selection, its
    violet outline and its pink caret all stay well below it in some channel. */
bool isTextInk (juce::Colour c)
{
    return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) >= 150;
}

juce::Rectangle<int> inkBox (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> box;
    bool any = false;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isTextInk (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
    return box;
}
} // namespace

TEST (EditorValueEditors, EveryKnobsEditorHoldsItsParametersTextsWhole)
{
    EditorRig rig (960);
    auto& editor = rig.editor;
    const auto& table = vx9ui::knobTable();
    for (size_t i = 0; i < editor.rows.size(); ++i)
    {
        auto& row = editor.rows[i];
        SCOPED_TRACE (row.name);
        auto* parameter = rig.host.processor.parameters.getParameter (table[i].parameter->getParamID());
        ASSERT_NE (parameter, nullptr);
        const auto texts = textsOf (*parameter);

        auto* valueEditor = openValueEditor (row.knob);
        ASSERT_NE (valueEditor, nullptr);
        auto* viewport = viewportOf (*valueEditor);
        ASSERT_NE (viewport, nullptr);
        // It opens on the parameter's own text of the value, unit and all.
        EXPECT_EQ (valueEditor->getText(), parameter->getText (parameter->getValue(), 0));
        const auto font = valueEditor->getFont();

        // Every text the parameter can show fits right of the indent: the widest of them does.
        juce::String widestSampled;
        for (const auto& text : texts.sampled)
            if (font.getStringWidthFloat (text) > font.getStringWidthFloat (widestSampled))
                widestSampled = text;
        EXPECT_LE (font.getStringWidthFloat (widestSampled), (float) innerWidth (*valueEditor)) << widestSampled;

        // The widest of them, typed in, fit with the caret after them: the editor does not scroll
        // them out of sight to make room for it.
        for (const auto& text : texts.ends)
        {
            SCOPED_TRACE (text);
            typeInto (*valueEditor, text);
            EXPECT_EQ (valueEditor->getText(), text);
            EXPECT_LE (vx9laf::valueEditorRoom (font.getStringWidthFloat (text)), (float) valueEditor->getWidth());
            EXPECT_EQ (viewport->getViewPositionX(), 0);
        }
        valueBox (row.knob)->hideEditor (true);

        // A knob whose texts fit the design's box keeps it.
        float widest = 0.0f;
        for (const auto& text : texts.ends)
            widest = std::max (widest, font.getStringWidthFloat (text));
        const int designWidth =
            vx9laf::knobTextBoxBounds (row.knob.getWidth(), row.knob.getHeight(), row.radius).getWidth();
        if (vx9laf::valueEditorRoom (widest) <= (float) designWidth)
        {
            EXPECT_EQ (valueBox (row.knob)->getWidth(), designWidth);
        }
    }
}

TEST (EditorValueEditors, EditorsStayInsideTheirKnobsAndPanelsAndApart)
{
    EditorRig rig (960);
    auto& editor = rig.editor;
    const auto& layout = editor.layout;

    // Where each knob's value editor lies in design units while it is open.
    std::vector<juce::Rectangle<int>> places;
    for (auto& row : editor.rows)
    {
        SCOPED_TRACE (row.name);
        auto* valueEditor = openValueEditor (row.knob);
        ASSERT_NE (valueEditor, nullptr);
        const auto place = editor.rootLayer.getLocalArea (valueEditor, valueEditor->getLocalBounds());
        valueBox (row.knob)->hideEditor (true);

        // Whole inside its knob, which would cut off what lies outside it, centred on the cap.
        EXPECT_TRUE (row.knob.getBounds().contains (place)) << place.toString();
        EXPECT_EQ (place.getCentreX(), row.centre.x);
        const auto& panel = layout.leftPanel.contains (row.centre) ? layout.leftPanel : layout.rightPanel;
        EXPECT_TRUE (panel.contains (place)) << place.toString() << " outside " << panel.toString();
        places.push_back (place);
    }
    for (size_t a = 0; a < places.size(); ++a)
        for (size_t b = a + 1; b < places.size(); ++b)
            EXPECT_FALSE (places[a].intersects (places[b]))
                << editor.rows[a].name << " " << places[a].toString() << " meets " << editor.rows[b].name << " "
                << places[b].toString();
}

TEST (EditorValueEditors, TypedDecibelsShowWholeOnASmallKnobAtEverySize)
{
    for (const int width : kWidths)
    {
        SCOPED_TRACE (width);
        EditorRig rig (width);
        auto& editor = rig.editor;
        auto& knob = editor.outputRow.knob;
        rig.host.set (IDs::output, -24.0f);
        editor.timerCallback();

        auto* valueEditor = openValueEditor (knob);
        ASSERT_NE (valueEditor, nullptr);
        ASSERT_EQ (valueEditor->getText(), "-24.0 dB");
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        vx9test::writeTestPicture (picture, "editor-value-editor-" + juce::String (width) + ".png");

        // The text's ink lies inside the editor's frame, clear of both its edges, and is as wide
        // as the whole text: nothing of it is cut at the editor's edge.
        const auto place = editor.getLocalArea (valueEditor, valueEditor->getLocalBounds());
        const float scale = editor.designScale;
        const auto ink = inkBox (picture, place);
        ASSERT_FALSE (ink.isEmpty());
        const float textWidth = valueEditor->getFont().getStringWidthFloat ("-24.0 dB") * scale;
        EXPECT_GE ((float) ink.getWidth(), textWidth - 3.0f * scale) << ink.toString();
        EXPECT_GE (ink.getX(), place.getX() + juce::roundToInt (2.0f * scale)) << ink.toString() << place.toString();
        EXPECT_LE (ink.getRight(), place.getRight() - juce::roundToInt (4.0f * scale))
            << ink.toString() << " " << place.toString();
        valueBox (knob)->hideEditor (true);
    }
}
