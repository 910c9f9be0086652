#pragma once

#include "dsp/LearnedRecords.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace vx9
{
/** Hands the learned loudness profile from the message thread to the audio thread: publish()
    writes pendingProfile under profileLock and moves the generation; take() on the audio thread
    copies it into audioProfile only when the generation moved and the lock is free, so the audio
    thread never waits. */
class ProfileHandoff
{
public:
    /** Hands a profile over. Any thread but the audio thread; never blocks the audio thread. */
    void publish (const LoudnessProfile& profile);

    /** The profile the audio thread uses: a newly published one when the lock is free, else the
        one taken before (a busy lock leaves the new one for the next block). Audio thread only;
        never allocates, locks or waits. */
    const LoudnessProfile& take() noexcept;

    /** A copy of the profile last handed over. Takes profileLock; not on the audio thread. */
    LoudnessProfile published() const;

    /** Holds profileLock, as a publish() in progress does. For tests of the audio thread. */
    [[nodiscard]] juce::SpinLock::ScopedLockType holdLock() const
    {
        return juce::SpinLock::ScopedLockType (profileLock);
    }

private:
    LoudnessProfile pendingProfile;
    mutable juce::SpinLock profileLock;
    /** Counts profiles handed over; the audio thread copies pendingProfile only when it moved. */
    std::atomic<int> profileGeneration { 0 };

    /** The profile the audio thread uses. */
    LoudnessProfile audioProfile;
    /** The profileGeneration that audioProfile was copied at (-1: none yet). */
    int audioProfileGeneration = -1;
};
} // namespace vx9
