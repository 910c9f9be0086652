// libFuzzer target for everything that reads saved or stored state: the processor's state load
// (header, XML, repairs, baselines, the learned profile), a second save/load cycle of whatever
// it accepted, the readers of hosts' state files (VST3 presets, LV2 states) and the text readers
// of the learned data fed the raw input.

#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "state/Baselines.h"
#include "state/HostStateFiles.h"
#include "state/StateBlob.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"
#include "state/TargetRule.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
VX9AudioProcessor* processor = nullptr;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "vx9_fuzz_state: %s\n", what);
        std::abort();
    }
}

/** Every parameter finite and inside its range. */
void checkParameters (VX9AudioProcessor& p)
{
    for (const auto& row : vx9::parameterTable())
    {
        auto* param = p.parameters.getParameter (row.id.getParamID());
        const float v = param->convertFrom0to1 (param->getValue());
        check (std::isfinite (v), "a parameter is not finite");
        check (v >= param->getNormalisableRange().start && v <= param->getNormalisableRange().end,
               "a parameter left its range");
    }
}

/** TARGET and the baselines of the live state inside their ranges, when present. */
void checkStoredValues (VX9AudioProcessor& p)
{
    const auto& state = p.parameters.state;
    if (state.hasProperty (vx9::keys::targetDb))
    {
        const double target = state.getProperty (vx9::keys::targetDb);
        check (target >= vx9::kLeastTargetDb && target <= vx9::kMostTargetDb, "a loaded TARGET left its range");
    }
    for (const auto& entry : vx9::baseline::entries())
    {
        const auto range = p.parameters.getParameter (entry.paramId)->getNormalisableRange();
        const double base = vx9::readDoubleProperty (state.getProperty (*entry.key), std::nan (""));
        check (std::isfinite (base), "a baseline is not a number");
        const double value = entry.discrete ? std::round (base) : base;
        check (value >= range.start && value <= range.end, "a baseline left its range");
    }
}

void readTexts (const juce::String& text)
{
    vx9::makeupCurveFromText (text);
    vx9::LevelTrace trace;
    if (vx9::traceFromText (text, trace))
        check (trace.usable(), "a decoded trace is not usable");
    std::vector<std::uint8_t> codes;
    vx9::detail::rleDecode (text, 4096, codes);
    double number = 0.0;
    vx9::readNumber (text.toStdString(), number);

    juce::ValueTree state ("PARAMETERS");
    state.setProperty (vx9::keys::valid, true, nullptr);
    state.setProperty (vx9::keys::trace, text, nullptr);
    state.setProperty (vx9::keys::p50, text, nullptr);
    state.setProperty (vx9::keys::riseN, text, nullptr);
    vx9::LearnMeasurements m;
    vx9::TraceTextCache cache;
    if (vx9::loadMeasurements (state, m, &cache))
        check (m.trace.usable() && std::isfinite (m.p50), "loaded measurements are not usable");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Set up once and never shut down: the run ends with exit(), and the framework's shutdown
    // from a static destructor would run after its own statics are gone.
    juce::initialiseJuce_GUI();
    processor = new VX9AudioProcessor(); // lives for the whole run, reachable through this pointer
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The processor's load path, as a host calls it.
    const int epoch = processor->loadEpoch.load();
    processor->setStateInformation (data, (int) std::min<std::size_t> (size, 0x7fffffff));
    checkParameters (*processor);
    checkStoredValues (*processor);

    if (processor->loadEpoch.load() != epoch)
    {
        // Whatever was accepted saves, and the saved state loads again into a fresh instance
        // with the same parameter values.
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        VX9AudioProcessor again;
        again.setStateInformation (saved.getData(), (int) saved.getSize());
        check (again.loadEpoch.load() == 1, "a saved state was not accepted");
        for (const auto& row : vx9::parameterTable())
            check (again.parameters.getParameter (row.id.getParamID())->getValue()
                       == processor->parameters.getParameter (row.id.getParamID())->getValue(),
                   "a saved and loaded parameter differs");
    }

    // The hosts' files: whatever comes out is a block the bytes held, or a reason.
    const auto fromHost = vx9::stateFromHostFile (juce::MemoryBlock (data, size));
    check (fromHost.problem.isEmpty() || fromHost.state.isEmpty(), "a host file gave a state and a problem");
    check (fromHost.state.getSize() <= size + 1, "a host file gave more than it held");

    // The text readers on the raw bytes (as UTF-8 when they are, else as Latin-1).
    const auto* chars = reinterpret_cast<const char*> (data);
    juce::String text;
    if (juce::CharPointer_UTF8::isValidString (chars, (int) size))
    {
        text = juce::String::fromUTF8 (chars, (int) size);
    }
    else
    {
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] != 0)
                text += juce::String::charToString ((juce::juce_wchar) data[i]);
    }
    readTexts (text);

    // The blob reader on the bytes behind a valid header.
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = (juce::uint32) size;
    blob.append (&length, 4);
    blob.append (data, size);
    if (auto xml = vx9::xmlFromStateBlob (blob.getData(), blob.getSize()))
        vx9::treeFromXml (*xml);
    return 0;
}
