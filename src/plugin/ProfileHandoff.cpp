#include "plugin/ProfileHandoff.h"

namespace vx9
{
void ProfileHandoff::publish (const LoudnessProfile& profile)
{
    const juce::SpinLock::ScopedLockType lock (profileLock);
    pendingProfile = profile;
    // Moved while the lock is held: a block that sees the new generation either copies the new
    // profile or finds the lock busy and tries again.
    ++profileGeneration;
}

const LoudnessProfile& ProfileHandoff::take() noexcept
{
    const int generation = profileGeneration.load();
    if (generation != audioProfileGeneration && profileLock.tryEnter())
    {
        audioProfile = pendingProfile;
        audioProfileGeneration = generation;
        profileLock.exit();
    }
    return audioProfile;
}

LoudnessProfile ProfileHandoff::published() const
{
    const juce::SpinLock::ScopedLockType lock (profileLock);
    return pendingProfile;
}
} // namespace vx9
