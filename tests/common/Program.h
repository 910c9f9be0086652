#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace vx9test
{
/** Kinds of synthetic program material. */
enum class Material
{
    drums, ///< kick-like and snare-like hits with fast attacks and short decays
    vocal, ///< a sustained harmonic tone with vibrato, shaped into syllables and phrases
    bass,  ///< a plucked bass line with note-to-note level changes
    mixed  ///< the three together
};

/** Deterministic synthetic program material, mono, peak around -3 dBFS. Not a musical
    simulation: it gives the detector, the gain computer and the meters something with realistic
    level movement (fast transients, sustained notes, phrase-level dynamics, gaps). */
inline std::vector<float> programMaterial (Material kind, double rate, double seconds, juce::int64 seed = 7)
{
    const auto n = (size_t) std::lround (rate * seconds);
    std::vector<float> out (n, 0.0f);
    juce::Random rng (seed);
    const double twoPi = juce::MathConstants<double>::twoPi;

    auto addDrums = [&] (double gain) {
        const double beat = 0.25; // 120 bpm eighth notes
        for (int k = 0; k * beat < seconds; ++k)
        {
            const bool kick = k % 4 == 0, snare = k % 4 == 2;
            const double level = gain * (kick ? 1.0 : snare ? 0.8 : 0.25) * (0.8 + 0.2 * rng.nextDouble());
            const auto start = (size_t) (k * beat * rate);
            const double decayS = kick ? 0.12 : snare ? 0.09 : 0.03;
            for (size_t i = 0; i < (size_t) (0.4 * rate) && start + i < n; ++i)
            {
                const double t = (double) i / rate;
                const double env = std::exp (-t / decayS) * std::min (1.0, t / 0.0005);
                double v = 0.0;
                if (kick)
                    v = std::sin (twoPi * (50.0 * t + 60.0 * 0.03 * (1.0 - std::exp (-t / 0.03))));
                else
                    v = (2.0 * rng.nextDouble() - 1.0) * (snare ? 0.8 : 0.5)
                        + (snare ? 0.4 * std::sin (twoPi * 190.0 * t) : 0.0);
                out[start + i] += (float) (level * env * v);
            }
        }
    };

    auto addVocal = [&] (double gain) {
        double phase = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            const double f0 = 220.0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t))
                              * (std::fmod (t, 4.0) < 2.0 ? 1.0 : 1.26);
            phase += twoPi * f0 / rate;
            // Syllables of about 250 ms inside 2 s phrases with a short breath between them.
            const double syl = 0.5 - 0.5 * std::cos (twoPi * std::fmod (t, 0.25) / 0.25);
            const double phrase = std::fmod (t, 2.0) < 1.7 ? (0.6 + 0.4 * std::sin (twoPi * 0.3 * t)) : 0.0;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (h * phase) / h;
            out[i] += (float) (gain * 0.55 * syl * std::sqrt (syl) * phrase * v);
        }
    };

    auto addBass = [&] (double gain) {
        const double notes[] = { 55.0, 55.0, 65.4, 73.4, 49.0, 55.0, 82.4, 73.4 };
        const double noteS = 0.5;
        for (int k = 0; k * noteS < seconds; ++k)
        {
            const double hz = notes[k % 8];
            const double level = gain * (0.5 + 0.5 * rng.nextDouble());
            const auto start = (size_t) (k * noteS * rate);
            for (size_t i = 0; i < (size_t) (noteS * rate) && start + i < n; ++i)
            {
                const double t = (double) i / rate;
                const double env = std::exp (-t / 0.35) * std::min (1.0, t / 0.003);
                const double v = std::sin (twoPi * hz * t) + 0.3 * std::sin (twoPi * 2.0 * hz * t);
                out[start + i] += (float) (level * env * v);
            }
        }
    };

    switch (kind)
    {
        case Material::drums: addDrums (0.7); break;
        case Material::vocal: addVocal (0.7); break;
        case Material::bass: addBass (0.55); break;
        case Material::mixed:
            addDrums (0.35);
            addVocal (0.3);
            addBass (0.25);
            break;
    }
    return out;
}
} // namespace vx9test
