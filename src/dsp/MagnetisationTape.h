#pragma once

#include "dsp/Hysteresis.h"

#include <vector>

namespace vx9
{
/** The hysteresis of a drive stage over one block, step by step: the field each step saw and the
    magnetisation it gave, with the parameters and output scale of the stage that recorded it.

    The magnetisation depends on nothing but the field and the type's fixed parameters, not on the
    drive amount. Offline renders of one drive type at several amounts, fed the same signal and
    run side by side block by block, therefore need it once: one stage records it
    (DriveStage::processDeltaRecording) and the others replay it (processDeltaReplaying), which
    checks the field step for step. prepare() allocates; the stages never do. One writer, then
    any number of readers; never both at once. */
struct MagnetisationTape
{
    /** Room for blocks of up to maxBlockSamples samples at the stage's highest oversampling.
        May throw std::bad_alloc. */
    void prepare (int maxBlockSamples);
    /** Forget the recording: no steps, nothing missing (the tape of a block without drive). */
    void clear() noexcept;
    /** The steps the tape holds at most. */
    int capacity() const noexcept { return (int) magnetisation.size(); }

    /** The field H of each step. */
    std::vector<float> field;
    /** The magnetisation M after each step. */
    std::vector<float> magnetisation;
    /** Steps recorded in the block. */
    int length = 0;
    /** Every step of the block is on the tape (false when it had no room, or the recording
        stage could not record). */
    bool complete = true;
    /** The recording stage's hysteresis parameters and output scale. */
    HysteresisParams params {};
    float scale = 1.0f;
};
} // namespace vx9
