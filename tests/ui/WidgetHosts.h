#pragma once

#include "../common/LearnedFixture.h"
#include "../common/OfflineHost.h"

namespace vx9test
{
/** A processor for widget tests: fresh, or (learned) holding the state of learnedDrumHost(),
    so that tests may change it freely. */
struct WidgetHost : OfflineHost
{
    explicit WidgetHost (bool learned = false) : OfflineHost (2, kLearnTestRate, 256)
    {
        if (learned)
        {
            const auto& blob = learnedDrumState();
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        }
        processor.timerCallback();
    }
};
} // namespace vx9test
