#pragma once

#include "plugin/LevelHistory.h"

#include <juce_graphics/juce_graphics.h>

/** The rules of what the editor's display shows, as pure functions of what it reads: meter
    ballistics, the Learn hint, the meter and ring geometry, the level history's slots and the
    range badge. The editor's timer and paint code use them; nothing here draws. */
namespace vx9ui
{
/** Peaks fall with this time constant (s). */
inline constexpr float kPeakDecaySeconds = 0.35f;
/** Shown gain reduction rises with this time constant (s) ... */
inline constexpr float kGainReductionRiseSeconds = 0.05f;
/** ... and falls with this one (s). */
inline constexpr float kGainReductionFallSeconds = 0.3f;

/** The seconds between two ticks of the display, from their times in ms, kept to 1 ms .. 0.2 s
    so that a stalled or repeated tick neither freezes nor jumps the meters. */
float tickSeconds (double previousMs, double nowMs) noexcept;
/** A shown peak after dt seconds: the old one decayed, or the new block maximum when higher. */
float decayedPeak (float shown, float blockPeak, float dt) noexcept;
/** Shown gain reduction (dB) after dt seconds towards the latest reading, faster when rising. */
float smoothedGainReduction (float shown, float reading, float dt) noexcept;

/** What the display shows under the ring while Learn runs. */
struct LearnHint
{
    juce::String text;
    bool warning = false;
    float secondsLeft = 0.0f; ///< the countdown while listening
};
/** Learn collects this much audio (s); the countdown runs from it. */
inline constexpr float kLearnSeconds = 8.0f;
/** Until this much audio (s) has arrived, the hint asks for playback. */
inline constexpr float kLearnWaitingSeconds = 0.2f;
/** The hint while LEARN is on (empty while it is off), from Learn's published progress
    (0..1, negative before the first count), its elapsed audio (s) and its low-signal flag. */
LearnHint learnHintFor (bool learnOn, float progress, float elapsedSeconds, bool lowSignal);

/** Meters read from this level (dBFS) up to 0 dBFS. */
inline constexpr float kMeterFloorDb = -60.0f;
/** The lit fraction of a meter bar for a linear peak: 0 at or below the floor (or no peak), 1 at 0 dBFS. */
float meterFraction (float peak) noexcept;

/** The gain-reduction ring reads 0 to this many dB over its sweep. */
inline constexpr float kRingFullScaleDb = 20.0f;
/** The ring sweeps from -140 to +140 degrees, clockwise from straight up. */
inline constexpr float kRingStartDegrees = -140.0f;
inline constexpr float kRingSweepDegrees = 280.0f;
/** Below this fraction of the full scale the ring draws no value arc. */
inline constexpr float kRingMinFraction = 0.005f;
/** The fraction (0..1) of the ring's sweep that a value covers; 0 when the ring draws no arc. */
float ringFraction (float value, float fullScale) noexcept;
/** A ring angle in degrees, clockwise from straight up, for a fraction of the sweep. */
float ringDegrees (float fraction) noexcept;

/** The level history as the plot shows it at one moment. */
struct HistoryView
{
    /** The history keeps this many 10 ms slots; the plot shows at most kShownSlots of them. */
    static constexpr int kShownSlots = 504;
    /** At most this many silent slots are added while the host is stopped. */
    static constexpr int kMaxGap = vx9::LevelHistory::kSize;
    /** A level at or below this (dB) is no signal. */
    static constexpr float kSilenceDb = -60.0f;
    static constexpr double kSlotMs = 10.0;

    juce::Rectangle<float> plot; ///< P, in design units
    float rangeDb = 60.0f;       ///< R: the plot's bottom is -R dBFS
    int gap = 0;                 ///< silent slots since the audio stopped
    int count = 0;               ///< n: slots shown, oldest first
    int written = 0;             ///< the history's count of entries

    /** x of the slot of age a (0 = newest, at the right edge), the slots as far apart as a full
        history's. */
    float x (int age) const noexcept;
    /** y of a level (dBFS): 0 dBFS at the top, -R at the bottom. */
    float y (float levelDb) const noexcept;
    /** y of a gain reduction (dB), hanging from the plot's top on the same scale. */
    float gainReductionY (float gainReductionDb) const noexcept;
    /** The ring slot (0..511) that holds the slot of age a, or -1 for a silent gap slot. */
    int ringSlot (int age) const noexcept;
    /** Half the width of one output step: the steps of neighbouring slots meet. */
    float halfStep() const noexcept;
    /** Whether the plot draws anything. */
    bool drawable() const noexcept { return count >= 2 && plot.getWidth() >= 2.0f; }

    static bool hasSignal (float levelDb) noexcept { return levelDb > kSilenceDb; }
};
/** The silent slots since the audio stopped at resumeMs (-1 while audio runs), at nowMs. */
int historyGap (double resumeMs, double nowMs) noexcept;
/** The view of a history with `written` entries in the plot at the range, at the gap. */
HistoryView makeHistoryView (juce::Rectangle<float> plot, int rangeDb, int gap, int written) noexcept;

/** Where the threshold's line and its caption go in the plot (design units). */
struct ThresholdMarks
{
    float lineY = 0.0f;           ///< the middle of the line
    float captionBaseline = 0.0f; ///< the caption's baseline
};
/** The marks of a threshold (dBFS) in the view: the line at the threshold's y, moved in just so
    far that all its lineWidth stays in the plot; the caption rise above it, or, where the caption
    would leave the plot there, with its top rise below it. captionInk is the box the caption
    covers about its own baseline (with anything drawn round its letters). */
ThresholdMarks thresholdMarks (const HistoryView& view, float thresholdDb, float lineWidth, float rise,
                               juce::Rectangle<float> captionInk) noexcept;

/** The range badge shows at full strength this long after a wheel step (ms) ... */
inline constexpr double kBadgeHoldMs = 600.0;
/** ... and fades out by this time (ms). */
inline constexpr double kBadgeGoneMs = 1200.0;
/** The badge's strength (0..1) sinceMs after the range last changed. */
float rangeBadgeStrength (double sinceMs) noexcept;
} // namespace vx9ui
