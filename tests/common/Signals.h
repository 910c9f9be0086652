#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace vx9test
{
/** Amplitude of a level in dBFS. */
inline float dbToLinear (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

/** dB of a linear value, -200 for 0. */
inline double linearToDb (double x)
{
    return x > 0.0 ? 20.0 * std::log10 (x) : -200.0;
}

/** A sine of the given peak level (dBFS) in every channel. */
inline juce::AudioBuffer<float> sine (int channels, int samples, double rate, double hz, double peakDb)
{
    juce::AudioBuffer<float> b (channels, samples);
    const double amp = std::pow (10.0, peakDb / 20.0);
    for (int i = 0; i < samples; ++i)
    {
        const auto v = (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, v);
    }
    return b;
}

/** The samples of one channel of a buffer. */
inline std::vector<float> channelSamples (const juce::AudioBuffer<float>& b, int ch = 0)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

/** A mono sine of the given peak level (dBFS), as samples. */
inline std::vector<float> sineSamples (int samples, double rate, double hz, double peakDb)
{
    return channelSamples (sine (1, samples, rate, hz, peakDb));
}

/** A square wave at half the rate, +amplitude and -amplitude in turn: |x| is constant, so its
    peak, RMS and envelope all equal the amplitude. */
inline std::vector<float> alternatingSamples (float amplitude, int samples)
{
    std::vector<float> x ((size_t) samples);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 2 == 0) ? amplitude : -amplitude;
    return x;
}

/** Deterministic white noise with a fixed seed, uniform in [-amp, amp]. */
inline juce::AudioBuffer<float> noise (int channels, int samples, float amp, juce::int64 seed = 1234)
{
    juce::Random rng (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amp * (2.0f * rng.nextFloat() - 1.0f));
    return b;
}

/** Digital silence. */
inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    return b;
}

/** Buffers of the same channel count, one after the other. */
inline juce::AudioBuffer<float> joined (std::initializer_list<juce::AudioBuffer<float>> parts)
{
    int total = 0, channels = 0;
    for (const auto& p : parts)
    {
        total += p.getNumSamples();
        channels = p.getNumChannels();
    }
    juce::AudioBuffer<float> out (channels, total);
    int at = 0;
    for (const auto& p : parts)
    {
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, at, p, ch, 0, p.getNumSamples());
        at += p.getNumSamples();
    }
    return out;
}

/** Stereo programme that takes a compressor and a drive through their states, `seconds` long
    (about): quiet noise, a loud sine in both channels, loud noise, digital silence, then loud
    noise on the left channel alone, in shares of 20, 20, 27, 13 and 20 %. */
inline juce::AudioBuffer<float> variedProgramme (double rate, double seconds = 1.5)
{
    const auto length = [rate, seconds] (double share) { return (int) (share * seconds * rate); };
    auto oneSided = noise (2, length (0.2), 0.6f, 77);
    oneSided.clear (1, 0, oneSided.getNumSamples());
    return joined ({ noise (2, length (0.2), 0.05f, 11), sine (2, length (0.2), rate, 220.0, -3.0),
                     noise (2, length (0.27), 0.7f, 12), silence (2, length (0.13)), oneSided });
}

/** RMS level in dB of one channel over [start, start + count). */
inline double rmsDb (const juce::AudioBuffer<float>& b, int ch, int start, int count)
{
    double sum = 0.0;
    const float* d = b.getReadPointer (ch);
    for (int i = start; i < start + count; ++i)
        sum += (double) d[i] * d[i];
    return linearToDb (std::sqrt (sum / std::max (1, count)));
}

/** Level in dB of one frequency in a channel over [start, start + count) (Goertzel, Hann
    window), as the amplitude of that sinusoid. */
inline double toneDb (const juce::AudioBuffer<float>& b, int ch, int start, int count, double hz, double rate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const float* d = b.getReadPointer (ch);
    for (int i = 0; i < count; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1));
        re += win * d[start + i] * std::cos (w * i);
        im -= win * d[start + i] * std::sin (w * i);
        windowSum += win;
    }
    return linearToDb (2.0 * std::sqrt (re * re + im * im) / windowSum);
}

/** True if every sample of the buffer is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

/** Largest absolute sample difference between two buffers of the same shape. */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace vx9test
