// The built VST3 binary's editor view as a host sizes it, through nothing but the VST3 interfaces
// (no window, so no X server). A host that asks which size it may give (checkSizeConstraint, as
// hosts do while their user drags the window's edge) hears the design's 16:9 within the size
// limits; a host that imposes a size (onSize) gets a view of exactly that size, whatever its
// proportion: JUCE's wrapper gives the editor the whole area, and the editor draws its whole
// design into any size (EditorWindowSize tests the pictures).

#include "common/Sanitizers.h"
#include "ui/TemporaryHome.h"
#include "vst3/RawVst3Module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>

using namespace vx9test;
using Steinberg::kResultTrue;
using Steinberg::ViewRect;

namespace
{
juce::String sizeText (const ViewRect& r)
{
    return juce::String (r.getWidth()) + "x" + juce::String (r.getHeight());
}

/** The plug-in's editor view, released when it goes. */
struct RawView
{
    explicit RawView (Steinberg::Vst::IEditController& controller)
        : view (controller.createView (Steinberg::Vst::ViewType::kEditor))
    {
    }
    ~RawView()
    {
        if (view != nullptr)
            view->release();
    }
    RawView (const RawView&) = delete;
    RawView& operator= (const RawView&) = delete;

    Steinberg::IPlugView* view;
};
} // namespace

TEST (RawVst3View, HostThatAsksHearsTheProportionAndAnImposedSizeIsTaken)
{
#if defined(VX9_TEST_TSAN)
    // Until a host attaches the view to a window, the plug-in runs its own message thread, which
    // refreshes the editor while the host sizes it from another thread (every host does this
    // before it attaches the view); the thread sanitizer reports that race of the framework's.
    GTEST_SKIP() << "the unattached view is sized beside the plug-in's own message thread";
#endif
    // A fresh home: no stored width decides the opening size.
    const TemporaryHome home;
    const RawVst3Module module;
    RawVst3Plugin plugin (module);
    ASSERT_TRUE (plugin.ready);
    const RawView raw (*plugin.controller);
    ASSERT_NE (raw.view, nullptr);
    auto& view = *raw.view;

    EXPECT_EQ (view.canResize(), kResultTrue);
    ViewRect opened;
    ASSERT_EQ (view.getSize (&opened), kResultTrue);
    EXPECT_EQ (sizeText (opened), "960x540");

    struct Case
    {
        const char* name;
        int width, height;
        const char* answered; // what checkSizeConstraint makes of the size
    };
    const Case cases[] = {
        { "wider than 16:9", 1280, 600, "1067x600" },
        { "taller than 16:9", 960, 600, "960x540" },
        { "larger than the largest size", 1600, 1000, "1280x720" },
        { "smaller than the smallest size", 400, 300, "720x405" },
        { "the largest size", 1280, 720, "1280x720" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": " + juce::String (c.width) + "x" + juce::String (c.height));
        ViewRect asked { 0, 0, c.width, c.height };
        EXPECT_EQ (view.checkSizeConstraint (&asked), kResultTrue);
        EXPECT_EQ (sizeText (asked), c.answered);

        ViewRect imposed { 0, 0, c.width, c.height }, shown;
        EXPECT_EQ (view.onSize (&imposed), kResultTrue);
        ASSERT_EQ (view.getSize (&shown), kResultTrue);
        EXPECT_EQ (sizeText (shown), sizeText (imposed));
    }
}
