#pragma once

#include "dsp/Decibels.h"
#include "learn/LevelTrace.h"

namespace vx9
{
/** What one Learn run measured; levels in dBFS, times in ms. The defaults are also what an
    invalid (incomplete) measurement holds. Field names match the state keys that store them. */
struct LearnMeasurements
{
    /** The record holds a completed measurement. */
    bool valid = false;
    /** Peak sample level, dB. */
    float peak = kSilenceDb;
    /** RMS level over all analyzed samples, dB. */
    float rms = kSilenceDb;
    /** peak - rms, never negative, dB. */
    float crest = 0.0f;
    /** Percentiles of the counted 50 ms window levels, dB. */
    float p50 = kSilenceDb, p75 = kSilenceDb, p90 = kSilenceDb, p95 = kSilenceDb;
    /** Median 10 %-to-90 % rise time of the onsets, ms. */
    float rise = 10.0f;
    /** Number of rise times measured. */
    int riseN = 0;
    /** Confirmed onsets per second of counted audio. */
    float onsetRate = 0.0f;
    /** Median interval between consecutive onsets, ms. */
    float onsetIvl = 1000.0f;
    /** Median decay time (to 1/e of the onset's peak), ms. */
    float decay = 200.0f;
    /** Number of decay times measured. */
    int decayN = 0;
    /** Share of the signal energy above about 2 kHz, 0..1. */
    float hf = 0.0f;
    /** Share of the counted time spent above a tenth of the peak, 0..1. */
    float sustain = 0.0f;
    /** Counted audio (windows above -60 dBFS), seconds. */
    float seconds = 0.0f;
    /** The level trace of the captured audio. */
    LevelTrace trace;
};
} // namespace vx9
