#include "cli/StateFile.h"

#include "cli/CommandLine.h"
#include "cli/OutputFile.h"
#include "plugin/PluginProcessor.h"
#include "state/HostStateFiles.h"
#include "state/StateBlob.h"

#include <cerrno>

namespace vx9::cli
{
namespace
{
/** Far above any saved state (its largest part, a 40 s level trace, takes well under 1 MB). */
constexpr juce::int64 kLargestStateBytes = 256 * 1024 * 1024;
/** Files --save-state writes as a VST3 preset. */
constexpr const char* kVst3PresetExtension = ".vstpreset";
} // namespace

juce::MemoryBlock readStateFile (const juce::File& file, const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot read " + quoted (path) + ": " + reason);
    };
    if (file.isDirectory())
        fail ("is a directory");
    if (! file.existsAsFile())
        fail ("no such file");
    if (file.getSize() > kLargestStateBytes)
        fail ("too large to be a saved plug-in state");

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        fail (describeErrno (errno));
    juce::MemoryBlock blob;
    stream.readIntoMemoryBlock (blob);
    if (blob.isEmpty())
        fail ("the file is empty");
    auto contents = stateFromHostFile (blob);
    if (contents.problem.isNotEmpty())
        fail (contents.problem);
    return std::move (contents.state);
}

juce::MemoryBlock stateFileBytes (const juce::File& target, const juce::MemoryBlock& state)
{
    return target.hasFileExtension (kVst3PresetExtension) ? vst3PresetHolding (state) : state;
}

juce::String stateProblem (const juce::MemoryBlock& blob)
{
    StateBlobError error = StateBlobError::none;
    const auto xml = xmlFromStateBlob (blob.getData(), blob.getSize(), &error);
    if (xml == nullptr)
        return describe (error);
    if (! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
        return "the root element is '" + xml->getTagName() + "', not PARAMETERS";
    return {};
}

void loadStateInto (VX9AudioProcessor& processor, const juce::MemoryBlock& blob, const juce::String& path)
{
    if (const auto problem = stateProblem (blob); problem.isNotEmpty())
        runError ("cannot load " + quoted (path) + ": not a VX-9 plug-in state (" + problem + ")");
    const int epoch = processor.loadEpoch.load();
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    if (processor.loadEpoch.load() == epoch)
        runError ("cannot load " + quoted (path) + ": the plug-in did not accept the state");
}

juce::File checkSaveStateTarget (const juce::String& path, const juce::String& statePath, const juce::File& inFile,
                                 const juce::File& outFile)
{
    const auto file = resolvePath (path);
    if (isSameFile (file, inFile))
        runError ("cannot write " + quoted (path) + ": it is the input file");
    if (outFile != juce::File() && isSameFile (file, outFile))
        runError ("cannot write " + quoted (path) + ": it is the output file");
    if (statePath.isNotEmpty() && isSameFile (file, resolvePath (statePath)))
        runError ("cannot write " + quoted (path) + ": it is the --state file");
    return checkOutputTarget (file, path);
}

//==============================================================================
PendingFile::PendingFile (const juce::File& target, juce::String displayPath, const juce::MemoryBlock& data)
    : temporary (target, juce::TemporaryFile::useHiddenFile), path (std::move (displayPath))
{
    const auto fail = [this] (const juce::String& reason) {
        runError ("cannot write " + quoted (path) + ": " + reason);
    };
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
            fail (stream.getStatus().getErrorMessage().toLowerCase());
        if (! stream.write (data.getData(), data.getSize()))
            fail ("write failed (" + describeErrno (errno) + ")");
        stream.flush();
        if (stream.getStatus().failed())
            fail ("write failed (" + stream.getStatus().getErrorMessage().toLowerCase() + ")");
    }
    if (temporary.getFile().getSize() != (juce::int64) data.getSize())
        fail ("the written file does not read back whole (disk full?)");
}

void PendingFile::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        runError ("cannot write " + quoted (path) + ": cannot rename the temporary file into place");
}
} // namespace vx9::cli
