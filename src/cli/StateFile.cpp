/*
 * Moves saved plug-in states between disk and the processor for the command line. readStateFile
 * opens any kind of path without blocking, checks it, reads it under a 256 MB cap and unwraps a
 * host's format through stateFromHostFile. stateProblem and loadStateInto check the bytes and load
 * them. For --save-state, checkSaveStateTarget keeps the target apart from the run's other files,
 * stateFileBytes wraps the state for a .vstpreset, and PendingFile writes beside the target,
 * replacing it only on commit().
 */
#include "cli/StateFile.h"

#include "cli/CommandLine.h"
#include "cli/FileSink.h"
#include "cli/OutputFile.h"
#include "plugin/PluginProcessor.h"
#include "state/HostStateFiles.h"
#include "state/StateBlob.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx9::cli
{
namespace
{
// 256 MB, that is 268,435,456 bytes, bounds both a regular file's size and the total of any read.
constexpr juce::int64 kBytesPerMegabyte = 1024 * 1024;
/** Far above any saved state (its largest part, a 40 s level trace, takes well under 1 MB). */
constexpr juce::int64 kLargestStateBytes = 256 * kBytesPerMegabyte;
/** An open file, closed when it goes. */
struct FileDescriptor
{
    // Holds what open() returned, a negative value included; only a non-negative one is closed.
    explicit FileDescriptor (int d) : descriptor (d) {}
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    const int descriptor;
};

/** What one read of a state file asks for. */
constexpr size_t kReadChunkBytes = 64 * 1024;
/** Files --save-state writes as a VST3 preset. */
constexpr const char* kVst3PresetExtension = ".vstpreset";
} // namespace

juce::MemoryBlock readStateFile (const juce::File& file, const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot read " + quoted (path) + ": " + reason);
    };
    // Opened without waiting, so that a FIFO nobody writes to reads as empty rather than
    // hanging; then read blocking, so that a writer that is there (a pipe from a shell's
    // process substitution) is read to its end.
    const FileDescriptor opened (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // open gives ENXIO for a socket, hence that reason; any other errno is described as is.
    if (opened.descriptor < 0)
        fail (errno == ENXIO ? juce::String ("is a socket, not a file") : describeErrno (errno));

    struct stat info = {};
    if (::fstat (opened.descriptor, &info) != 0)
        fail (describeErrno (errno));
    if (S_ISDIR (info.st_mode))
        fail ("is a directory");
    // Only a regular file has a size to check up front; a 300 MB one fails before any read.
    if (S_ISREG (info.st_mode) && info.st_size > kLargestStateBytes)
        fail ("too large to be a saved plug-in state");
    const int flags = ::fcntl (opened.descriptor, F_GETFL);
    // Clears O_NONBLOCK alone, so the reads below wait for a writer still feeding the pipe.
    if (flags < 0 || ::fcntl (opened.descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail (describeErrno (errno));

    // Read with a limit whatever the file is: a device or a pipe has no size to check first,
    // and may never end.
    std::vector<char> bytes;
    std::vector<char> chunk (kReadChunkBytes);
    for (;;)
    {
        const auto got = ::read (opened.descriptor, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail (describeErrno (errno));
        if (got == 0)
            break;
        // Worked: 4096 full 64 KiB chunks make exactly 256 MB and pass; one more byte fails.
        if ((juce::int64) bytes.size() + got > kLargestStateBytes)
            fail ("too large to be a saved plug-in state (it goes on past "
                  + juce::String (kLargestStateBytes / kBytesPerMegabyte) + " MB)");
        bytes.insert (bytes.end(), chunk.data(), chunk.data() + got);
    }
    const juce::MemoryBlock blob (bytes.data(), bytes.size());

    // info, taken before reading, tells an empty FIFO or pipe from an empty regular file.
    if (blob.isEmpty())
        fail (S_ISFIFO (info.st_mode) ? juce::String ("is a FIFO that nothing was written to")
                                      : juce::String ("the file is empty"));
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
    // The tag is compared ignoring case, so "parameters" passes too.
    if (! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
        return "the root element is '" + xml->getTagName() + "', not PARAMETERS";
    return {};
}

void loadStateInto (VX9AudioProcessor& processor, const juce::MemoryBlock& blob, const juce::String& path)
{
    if (const auto problem = stateProblem (blob); problem.isNotEmpty())
        runError ("cannot load " + quoted (path) + ": not a VX-9 plug-in state (" + problem + ")");
    // setStateInformation returns nothing, so an unchanged loadEpoch across the call is what shows
    // the state was not taken.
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
    // A default juce::File means the run writes no output file, so there is nothing to compare.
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
    juce::String problem;
    bool opened = false;
    {
        // The braces end the sink before problem is read.
        FileSink sink (temporary.getFile(), problem);
        opened = sink.openedOk();
        if (opened)
            sink.write (data.getData(), data.getSize());
    }
    // opened tells a file that could not be made (the reason alone) from one that failed while
    // written ("write failed: " first).
    if (problem.isNotEmpty())
        runError ("cannot write " + quoted (path) + ": " + (opened ? "write failed: " : "") + problem);
}

void PendingFile::commit()
{
    replaceTarget (temporary, path);
}
} // namespace vx9::cli
