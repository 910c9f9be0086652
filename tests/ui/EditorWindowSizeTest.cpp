// The editor's window size as its user and its hosts set it: a drag of the editor's corner keeps
// the design's 16:9 proportion within the size limits; a size that the window holding the editor
// imposes (a host's window, which JUCE's LV2 wrapper and the standalone window fit the editor to)
// is taken as it is. At every size the window shows the whole design, scaled and centred, with
// bars of the backdrop colour on the long sides. Pictures go to the build's pictures folder.

#include "TemporaryHome.h"
#include "WidgetEvents.h"
#include "WidgetHosts.h"

#include "../common/DesignPicture.h"
#include "../common/Pictures.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = VX9AudioProcessorEditor;

/** The framework's resize grip in the editor's bottom right corner. */
juce::ResizableCornerComponent* resizeGrip (Editor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* grip = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return grip;
    return nullptr;
}

/** The editor drawn as it stands. */
juce::Image picture (Editor& editor)
{
    editor.timerCallback();
    return editor.createComponentSnapshot (editor.getLocalBounds());
}

juce::String sizeText (int width, int height)
{
    return juce::String (width) + "x" + juce::String (height);
}
} // namespace

TEST (EditorWindowSize, CornerDragKeepsTheProportionAndAnImposedSizeIsTakenAsItIs)
{
    enum class Way
    {
        cornerDrag, ///< the user drags the editor's resize grip
        asked,      ///< a window asks the rule (the standalone window for a drag of its edges)
        imposed     ///< the window holding the editor gives it a size (setBoundsConstrained)
    };
    struct Case
    {
        const char* name;
        Way way;
        juce::Point<int> from, asked, expected; // window sizes
    };
    // The cases run in this order on one editor: after the drags, a size is imposed again.
    const Case cases[] = {
        { "corner dragged wider than 16:9", Way::cornerDrag, { 960, 540 }, { 1280, 600 }, { 1280, 720 } },
        { "corner dragged taller than 16:9", Way::cornerDrag, { 960, 540 }, { 960, 700 }, { 1244, 700 } },
        { "corner dragged past the largest size", Way::cornerDrag, { 960, 540 }, { 1600, 1000 }, { 1280, 720 } },
        { "corner dragged below the smallest size", Way::cornerDrag, { 960, 540 }, { 500, 300 }, { 720, 405 } },
        { "edges of a window wider than 16:9", Way::asked, { 960, 540 }, { 1280, 600 }, { 1280, 720 } },
        { "edges of a window taller than 16:9", Way::asked, { 960, 540 }, { 960, 700 }, { 1244, 700 } },
        { "a host's window wider than 16:9", Way::imposed, { 960, 540 }, { 1280, 600 }, { 1280, 600 } },
        { "a host's window taller than 16:9", Way::imposed, { 960, 540 }, { 960, 600 }, { 960, 600 } },
        { "the largest size, then taller", Way::imposed, { 1280, 720 }, { 960, 600 }, { 960, 600 } },
        { "the largest size, then wider", Way::imposed, { 1280, 720 }, { 1280, 600 }, { 1280, 600 } },
        { "a host's small window", Way::imposed, { 960, 540 }, { 640, 480 }, { 640, 480 } },
        { "a host's 16:9 window", Way::imposed, { 960, 540 }, { 1280, 720 }, { 1280, 720 } },
    };

    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    auto* grip = resizeGrip (editor);
    ASSERT_NE (grip, nullptr);
    auto* rule = editor.getConstrainer();
    ASSERT_NE (rule, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": " + sizeText (c.from.x, c.from.y) + " asked "
                      + sizeText (c.asked.x, c.asked.y));
        editor.setSize (c.from.x, c.from.y);
        juce::Rectangle<int> result;
        switch (c.way)
        {
            case Way::cornerDrag:
            {
                vx9test::Pointer pointer (*grip);
                const auto start = grip->getLocalBounds().getCentre().toFloat();
                pointer.press (start);
                pointer.dragTo (start + (c.asked - c.from).toFloat());
                pointer.release();
                EXPECT_EQ (editor.getPosition(), juce::Point<int>()) << "the window's corner moved";
                result = editor.getLocalBounds();
                break;
            }
            case Way::asked:
                result = { c.asked.x, c.asked.y };
                rule->checkBounds (result, editor.getBounds(), { 4000, 4000 }, false, false, true, true);
                break;
            case Way::imposed:
                editor.setBoundsConstrained ({ c.asked.x, c.asked.y });
                result = editor.getBounds();
                break;
        }
        EXPECT_EQ (sizeText (result.getWidth(), result.getHeight()), sizeText (c.expected.x, c.expected.y));
    }
}

TEST (EditorWindowSize, WholeDesignShowsAtEverySizeWithBarsOfTheBackdrop)
{
    vx9test::TemporaryHome home;
    vx9test::WidgetHost host;
    Editor editor (host.processor);
    editor.setSize (vx9ui::EditorSize::kDesignWidth, vx9ui::EditorSize::kDesignHeight);
    const auto design = picture (editor);
    const auto parts = vx9test::partsAtTheEdges();

    struct Size
    {
        const char* name;
        int width, height;
    };
    const Size sizes[] = {
        { "smallest", 720, 405 },
        { "design", 960, 540 },
        { "largest", 1280, 720 },
        { "wider than 16:9, bars left and right", 1280, 600 },
        { "taller than 16:9, bars above and below", 960, 600 },
        { "a host's small window", 640, 480 },
    };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE (juce::String (s.name) + ": " + sizeText (s.width, s.height));
        editor.setSize (s.width, s.height);
        const auto shown = picture (editor);
        vx9test::writeTestPicture (shown, "editor-window-" + sizeText (s.width, s.height) + ".png");
        EXPECT_EQ (vx9test::differencesFromDesign (shown, design, parts).joinIntoString ("\n"), "");
    }

    // The check sees a window that cuts the editor: the editor at the rule's size in a window of
    // the host's size, its top left corner in the window's, shows neither bars nor the whole design.
    struct Cut
    {
        const char* name;
        Size window, editor;
        juce::StringArray partsLost;
    };
    const Cut cuts[] = {
        { "bottom cut", { "", 1280, 600 }, { "", 1280, 720 }, { "level history", "IN and OUT meters" } },
        { "right side cut", { "", 960, 600 }, { "", 1067, 600 }, { "right panel" } },
    };
    for (const auto& c : cuts)
    {
        SCOPED_TRACE (c.name);
        editor.setSize (c.editor.width, c.editor.height);
        const auto cut = picture (editor).getClippedImage ({ c.window.width, c.window.height });
        const auto problems = vx9test::differencesFromDesign (cut, design, parts).joinIntoString ("\n");
        for (const auto& part : c.partsLost)
            EXPECT_TRUE (problems.contains (part + ":")) << problems;
        EXPECT_TRUE (problems.contains ("not the backdrop colour")) << problems;
    }
}
