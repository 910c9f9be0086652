#pragma once

namespace vx9
{
/** Where the capture of a Learn run stands. The timer asks for a capture (startRequested); the
    audio thread's next block restarts the capture empty and moves on to capturing, the only
    move the audio thread makes; the timer, a finished run and preparation turn it off. */
enum class LearnCaptureState
{
    off = 0,
    startRequested = 1,
    capturing = 2
};
} // namespace vx9
