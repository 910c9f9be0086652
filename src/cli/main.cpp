#include "plugin/PluginProcessor.h"

int main (int, char**)
{
    juce::ScopedJuceInitialiser_GUI init;
    VX9AudioProcessor processor;
    return 0;
}
