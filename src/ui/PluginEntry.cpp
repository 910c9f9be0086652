// The plug-in's entry points: the processor that JUCE's wrappers ask for, and its editor. The
// processor (src/plugin) sits below the editor and cannot name it, so its createEditor is
// defined here. The build links this file's object into every program that holds a processor
// (cmake/Library.cmake, vx9_entry), never through an archive, so the processor's createEditor
// is always there whichever parts of the libraries a program pulls in.

#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

juce::AudioProcessorEditor* VX9AudioProcessor::createEditor()
{
    return new VX9AudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VX9AudioProcessor();
}
