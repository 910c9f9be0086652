#pragma once

#include "plugin/PluginProcessor.h"

/** One user edit as one undo step: opens a gesture on construction; on destruction records the
    step if anything changed and closes the gesture. The editor wraps each discrete edit (a chip,
    a switch, a menu choice) in one. Message thread. */
class UserEditScope
{
public:
    explicit UserEditScope (VX9AudioProcessor& p) : processor (p) { processor.beginUserGesture(); }

    ~UserEditScope()
    {
        processor.commitUndoCandidate();
        processor.endUserGesture();
    }

private:
    VX9AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (UserEditScope)
};
