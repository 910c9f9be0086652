// The display half of the editor's refresh: meter ballistics, clip flags, Learn's progress and
// its hint, and the rules the paint code follows for the meters, the ring and the history.

#include "ui/EditorDisplay.h"

#include "ui/PluginEditor.h"

#include <cmath>

namespace vx9ui
{
namespace
{
constexpr double kMsPerSecond = 1000.0;
constexpr float kMinTickSeconds = 0.001f;
constexpr float kMaxTickSeconds = 0.2f;
/** The gain-reduction line may hang this far (dB) below the plot's range. */
constexpr float kGainReductionOvershootDb = 12.0f;
/** Output steps are at least this wide on each side of a slot. */
constexpr float kMinHalfStep = 0.5f;
/** Slot centres sit on the middle of a pixel column. */
constexpr float kPixelCentre = 0.5f;
} // namespace

float tickSeconds (double previousMs, double nowMs) noexcept
{
    return juce::jlimit (kMinTickSeconds, kMaxTickSeconds, (float) ((nowMs - previousMs) / kMsPerSecond));
}

float decayedPeak (float shown, float blockPeak, float dt) noexcept
{
    return std::max (shown * std::exp (-dt / kPeakDecaySeconds), blockPeak);
}

float smoothedGainReduction (float shown, float reading, float dt) noexcept
{
    const float tau = reading > shown ? kGainReductionRiseSeconds : kGainReductionFallSeconds;
    return reading + (shown - reading) * std::exp (-dt / tau);
}

LearnHint learnHintFor (bool learnOn, float progress, float elapsedSeconds, bool lowSignal)
{
    if (! learnOn)
        return {};
    if (elapsedSeconds < kLearnWaitingSeconds)
        return { "Waiting for audio - start playback", true };
    if (lowSignal)
        return { "Signal too low - Learn only counts audio above -60 dBFS", true };
    const float secondsLeft = progress < 0.0f ? kLearnSeconds : (1.0f - std::min (progress, 1.0f)) * kLearnSeconds;
    return { "Listening... " + juce::String (secondsLeft, 1) + " s left", false, secondsLeft };
}

float meterFraction (float peak) noexcept
{
    if (! (peak > 0.0f))
        return 0.0f;
    return (std::max (juce::Decibels::gainToDecibels (peak, kMeterFloorDb), kMeterFloorDb) - kMeterFloorDb)
           / -kMeterFloorDb;
}

float ringFraction (float value, float fullScale) noexcept
{
    const float fraction = value / fullScale;
    return fraction > kRingMinFraction ? std::min (fraction, 1.0f) : 0.0f;
}

float ringDegrees (float fraction) noexcept
{
    return kRingStartDegrees + fraction * kRingSweepDegrees;
}

float HistoryView::x (int age) const noexcept
{
    // Slots stand at the full history's spacing from the right edge, so that a history still
    // filling (the first seconds, or after a restart emptied it) comes in from the right the way
    // it scrolls on, instead of stretching a few slots across the plot.
    const float span = plot.getWidth() - 1.0f;
    return plot.getX() + span - (float) age * span / (float) (kShownSlots - 1) + kPixelCentre;
}

float HistoryView::y (float levelDb) const noexcept
{
    return plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (levelDb + rangeDb) / rangeDb);
}

float HistoryView::gainReductionY (float gainReductionDb) const noexcept
{
    return plot.getY() + kPixelCentre
           + juce::jlimit (0.0f, rangeDb + kGainReductionOvershootDb, gainReductionDb) * plot.getHeight() / rangeDb;
}

int HistoryView::ringSlot (int age) const noexcept
{
    if (age < gap)
        return -1;
    constexpr int size = vx9::LevelHistory::kSize;
    return (((written + gap - 1 - age) % size) + size) % size;
}

float HistoryView::halfStep() const noexcept
{
    return std::max ((plot.getWidth() - 1.0f) / (float) (kShownSlots - 1) * 0.5f, kMinHalfStep);
}

int historyGap (double resumeMs, double nowMs) noexcept
{
    if (resumeMs < 0.0)
        return 0;
    const double slots = (nowMs - resumeMs) / HistoryView::kSlotMs;
    if (! (slots > 0.0))
        return 0;
    return (int) std::min (slots, (double) HistoryView::kMaxGap);
}

HistoryView makeHistoryView (juce::Rectangle<float> plot, int rangeDb, int gap, int written) noexcept
{
    HistoryView view;
    view.plot = plot;
    view.rangeDb = (float) rangeDb;
    view.gap = gap;
    view.written = written;
    view.count = (int) std::min ((juce::int64) gap + written, (juce::int64) HistoryView::kShownSlots);
    return view;
}

ThresholdMarks thresholdMarks (const HistoryView& view, float thresholdDb, float lineWidth, float rise,
                               juce::Rectangle<float> captionInk) noexcept
{
    const auto& plot = view.plot;
    ThresholdMarks marks;
    // The whole line stays in the plot, also at its top and bottom.
    const float halfLine = std::min (lineWidth, plot.getHeight()) / 2.0f;
    marks.lineY = juce::jlimit (plot.getY() + halfLine, plot.getBottom() - halfLine, view.y (thresholdDb));

    // Above the line where the caption fits there, else as far below it; never past the bottom.
    const float above = marks.lineY - rise;
    const float below = marks.lineY + rise - captionInk.getY();
    const float lowest = plot.getBottom() - captionInk.getBottom();
    marks.captionBaseline = above + captionInk.getY() >= plot.getY() ? above : std::min (below, lowest);
    return marks;
}

float rangeBadgeStrength (double sinceMs) noexcept
{
    if (sinceMs < 0.0 || sinceMs >= kBadgeGoneMs)
        return 0.0f;
    if (sinceMs <= kBadgeHoldMs)
        return 1.0f;
    return (float) ((kBadgeGoneMs - sinceMs) / (kBadgeGoneMs - kBadgeHoldMs));
}
} // namespace vx9ui

void VX9AudioProcessorEditor::updateDisplay()
{
    const double now = nowMs();
    const float dt = vx9ui::tickSeconds (lastTickMs, now);
    lastTickMs = now;

    // Exchanges leave 0 behind: each audio block's maximum is shown exactly once.
    auto& meters = processor.meters();
    const auto peaks = meters.takePeaks();
    inputPeakShown = vx9ui::decayedPeak (inputPeakShown, peaks.inputPeak, dt);
    outputPeakShown = vx9ui::decayedPeak (outputPeakShown, peaks.outputPeak, dt);
    grShown = vx9ui::smoothedGainReduction (grShown, peaks.gainReductionDb, dt);

    // The clip flags stay set until the user clears them with a click on a meter.
    inputClipShown = meters.inputClipped();
    outputClipShown = meters.outputClipped();

    learnProgressShown = processor.learnRun.progress();
    learnLowSignalShown = processor.learnRun.lowSignal();
    learnElapsedShown = processor.learnRun.elapsedSeconds();
    const auto hint = vx9ui::learnHintFor (learnButton.getToggleState(), learnProgressShown, learnElapsedShown,
                                           learnLowSignalShown);
    learnHint = hint.text;
    learnHintIsWarning = hint.warning;
}
