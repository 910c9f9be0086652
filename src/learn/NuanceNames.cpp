#include "learn/NuanceNames.h"

namespace vx9
{
juce::StringArray nuanceNames (int source)
{
    switch (source)
    {
        case 1: return { "Lead", "Backing" };
        case 2: return { "Kick", "Snare", "Hi-Hat", "Toms", "OH-Room", "Full Kit", "Loop" };
        case 3: return { "Hand Drum", "Shaker-Tamb", "Wood-Click", "Mallet", "Low Perc", "Metal", "Full Perc" };
        case 4: return { "Finger-Pick", "Slap", "DI", "Synth", "808-Sub" };
        case 5: return { "Lead", "Clean", "Crunch", "Acoustic", "DI" };
        case 6: return { "Backing", "Solo" };
        case 7: return { "EP", "Organ", "Clav" };
        case 8: return { "Pad", "Pluck", "Lead", "Arp" };
        case 9:
        case 10:
        case 11: return { "Legato", "Staccato", "Section" };
        case 12: return { "Bus", "Master" };
        default: return { "Gentle", "Natural", "Strong" };
    }
}
int clampNuance (int source, int nuance)
{
    const int names = nuanceNames (source).size();
    return names < 2 ? 0 : juce::jlimit (0, names - 1, nuance);
}
} // namespace vx9
