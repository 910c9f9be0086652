// A state saved by the plug-in in one format loads into the other and sounds the same. The plug-in
// saves the same bytes in LV2 and VST3; the hosts only wrap them differently (a base64 property of
// the LV2 state, the VST3 component state followed by the wrapper's trailer).

#include "common/HostedFormats.h"
#include "common/LearnedFixture.h"
#include "common/Signals.h"

#include <gtest/gtest.h>

using namespace vx9test;

TEST (FormatExchange, AStateSavedInOneFormatLoadsAndSoundsTheSameInTheOther)
{
    const Lv2Format lv2;
    const Vst3Format vst3;
    struct Direction
    {
        const char* name;
        const HostedFormat& from;
        const HostedFormat& to;
    };
    const Direction directions[] = {{"LV2 to VST3", lv2, vst3}, {"VST3 to LV2", vst3, lv2}};
    const auto input = asBuffer (programMaterial (Material::drums, kHostedRate, 2.0));

    for (const auto& d : directions)
    {
        SCOPED_TRACE (d.name);
        // A session: a Learn on drums, then settings changed through the host.
        const auto session = d.from.instantiate();
        ASSERT_NE (session, nullptr);
        const auto learned = d.from.hostStateHolding (*session, learnedDrumState());
        session->setStateInformation (learned.getData(), (int) learned.getSize());
        deliverHosted (*session);
        setByText (d.from, *session, "driveOn", "On");
        setByText (d.from, *session, "driveType", "TAPE");
        setByText (d.from, *session, "drive", "40");
        setByText (d.from, *session, "mix", "80");
        deliverHosted (*session);
        juce::MemoryBlock saved;
        session->getStateInformation (saved);
        const auto blob = d.from.pluginStateBlob (saved);
        ASSERT_GT (blob.getSize(), learnedDrumState().getSize() / 2);

        // The other format takes the same bytes and saves them back unchanged.
        const auto moved = d.to.instantiate();
        ASSERT_NE (moved, nullptr);
        const auto wrapped = d.to.hostStateHolding (*moved, blob);
        moved->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        deliverHosted (*moved);
        juce::MemoryBlock resaved;
        moved->getStateInformation (resaved);
        EXPECT_TRUE (d.to.pluginStateBlob (resaved) == blob) << "the plug-in's state changed on the way";
        const auto settings = pluginState (d.to, *moved);
        EXPECT_EQ (settings.at ("source"), 2.0f); // Drum, from the Learn
        EXPECT_EQ (settings.at ("driveType"), 2.0f);
        EXPECT_EQ (settings.at ("mix"), 80.0f);

        // The session reopened in its own format, and in the other: the same output, sample for
        // sample (the same code, fed the same blocks).
        const auto reopened = d.from.instantiate();
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        deliverHosted (*reopened);
        auto expected = input;
        auto heard = input;
        renderHosted (*reopened, expected);
        renderHosted (*moved, heard);
        EXPECT_GT (maxDifference (expected, input), 0.05f) << "the session does not change the sound";
        EXPECT_EQ (maxDifference (heard, expected), 0.0f);
    }
}
