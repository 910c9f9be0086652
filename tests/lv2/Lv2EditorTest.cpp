// The built LV2 bundle's editor in JUCE's LV2 host, in a real window on a private X server: the
// host finds the bundle's X11 UI, opens it at the editor's size, and the window shows the VX-9
// editor. The hosting runs in vx9_lv2_editor_probe (see there), started here with the X server
// and a fresh home, so that no settings file decides the size.

#include "common/EditorCorners.h"
#include "common/XServer.h"
#include "ui/UiSettings.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace vx9test;

TEST (Lv2Editor, HostOpensTheVx9EditorInAWindowAtItsSize)
{
    const juce::File probe { VX9_LV2_EDITOR_PROBE_PATH };
    ASSERT_TRUE (probe.existsAsFile()) << probe.getFullPathName();

    // A private X server and home: the user's settings are neither read nor touched.
    const PrivateDesktop desktop ("vx9-lv2-editor-home");
    ASSERT_FALSE (desktop.display.empty()) << "Xvfb did not start: scripts/install-deps.sh installs xvfb";
    ASSERT_TRUE (desktop.home.isDirectory());

    std::string problem;
    const auto output = runProgram ({ probe.getFullPathName().toStdString(), VX9_LV2_BUNDLE_PATH },
                                    desktop.environment(), 60000, &problem);
    ASSERT_TRUE (output) << problem;

    juce::StringPairArray report;
    for (const auto& line : juce::StringArray::fromLines (juce::String (*output)))
        if (line.containsChar ('='))
            report.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    const auto size = juce::String (vx9ui::EditorSize::kDesignWidth) + "x"
                      + juce::String (vx9ui::EditorSize::kDesignHeight);
    EXPECT_EQ (report["editor"], size) << *output;

    // The editor's backdrop in the corners of the window, as this process draws a fresh editor:
    // the VX-9 editor, not the host's generic one, fills it.
    const auto backdrop = vx9test::freshEditorCorners (vx9ui::EditorSize::kDesignWidth,
                                                       vx9ui::EditorSize::kDesignHeight);
    juce::Image screen (juce::Image::ARGB, vx9ui::EditorSize::kDesignWidth, vx9ui::EditorSize::kDesignHeight, true);
    const auto shown = juce::StringArray::fromTokens (report["screen"], ",", "");
    ASSERT_EQ (shown.size(), 3) << *output;
    const int right = screen.getWidth() - 3, bottom = screen.getHeight() - 3;
    const juce::Point<int> at[] = { { 2, 2 }, { right, 2 }, { 2, bottom } };
    for (int i = 0; i < 3; ++i)
        screen.setPixelAt (at[i].x, at[i].y, juce::Colour ((juce::uint32) shown[i].getHexValue64()));
    EXPECT_TRUE (vx9test::showsCorners (screen, backdrop))
        << "screen " << report["screen"] << ", expected " << vx9test::cornersText (backdrop) << "\n"
        << *output << "(pictures: lv2-editor-screen.png)";
}
