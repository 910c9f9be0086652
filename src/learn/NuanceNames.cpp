/*
 * Maps a source index to its Detail name list and clamps a nuance index into that list.
 */
#include "learn/NuanceNames.h"

#include "learn/SourceProfile.h"

namespace vx9
{
juce::StringArray nuanceNames (int source)
{
    switch (source)
    {
        case kSourceVocal: return { "Lead", "Backing" };
        case kSourceDrum: return { "Kick", "Snare", "Hi-Hat", "Toms", "OH-Room", "Full Kit", "Loop" };
        case kSourcePercussion:
            return { "Hand Drum", "Shaker-Tamb", "Wood-Click", "Mallet", "Low Perc", "Metal", "Full Perc" };
        case kSourceBass: return { "Finger-Pick", "Slap", "DI", "Synth", "808-Sub" };
        case kSourceGuitar: return { "Lead", "Clean", "Crunch", "Acoustic", "DI" };
        case kSourcePiano: return { "Backing", "Solo" };
        case kSourceKeys: return { "EP", "Organ", "Clav" };
        case kSourceSynth: return { "Pad", "Pluck", "Lead", "Arp" };
        case kSourceStrings:
        case kSourceBrass:
        case kSourceWoodwind: return { "Legato", "Staccato", "Section" };
        case kSourceMix: return { "Bus", "Master" };
        case kSourceUniversal:
        default: return { "Gentle", "Natural", "Strong" };
    }
}
int clampNuance (int source, int nuance)
{
    const int names = nuanceNames (source).size();
    // Vocal's two names turn nuance 5 into 1 and -1 into 0. The list is built anew on each call
    // just to take its size.
    return names < 2 ? 0 : juce::jlimit (0, names - 1, nuance);
}
} // namespace vx9
