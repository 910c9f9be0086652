#include "cli/OutputFile.h"

#include "cli/CommandLine.h"
#include "cli/FileSink.h"

#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace vx9::cli
{
juce::File checkOutputTarget (const juce::File& outFile, const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot write " + quoted (path) + ": " + reason);
    };

    auto target = outFile;
    if (outFile.isSymbolicLink())
        if (const auto resolved = canonicalPath (outFile); resolved.isNotEmpty())
            target = juce::File (resolved);

    // Only a regular file is ever replaced: a device, a FIFO or a socket would be swapped for a
    // plain file by the rename at the end.
    if (const auto kind = specialFileKind (target); kind.isNotEmpty())
    {
        if (target != outFile)
            fail ("it links to " + quoted (target.getFullPathName()) + ", " + kind + ", not a regular file");
        fail (notARegularFile (kind));
    }

    const auto parent = target.getParentDirectory();
    if (! parent.exists())
        fail ("no such directory");
    if (! parent.isDirectory())
        fail ("a parent of the path is not a directory");
    if (::access (parent.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        fail ("cannot create files in its folder (" + describeErrno (errno) + ")");
    if (target.exists() && ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0)
        fail (describeErrno (errno));
    return target;
}

void replaceTarget (juce::TemporaryFile& temporary, const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot write " + quoted (path) + ": " + reason);
    };
    // Looked at again just before the rename: the target may have changed during a long run.
    if (const auto kind = specialFileKind (temporary.getTargetFile()); kind.isNotEmpty())
        fail ("now " + notARegularFile (kind));
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot rename the temporary file into place");
}

OutputFile::OutputFile (const juce::File& target, juce::String displayPath, OutputType outputType, double sampleRate,
                        int numChannels, int blockSize)
    : temporary (target, juce::TemporaryFile::useHiddenFile), path (std::move (displayPath)),
      type (std::move (outputType)), channels (numChannels)
{
    auto stream = std::make_unique<FileSink> (temporary.getFile(), writeProblem);
    if (! stream->openedOk())
        fail (writeProblem);

    writer.reset (
        type.format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, type.bits, {}, 0));
    if (writer == nullptr)
        fail (type.name + " cannot store " + juce::String (numChannels) + " channels of " + juce::String (type.bits)
              + "-bit samples at " + formatNumber (sampleRate) + " Hz");
    stream.release(); // the writer owns it now

    if (! type.isFloat)
    {
        codes.assign ((size_t) numChannels, std::vector<int> ((size_t) blockSize));
        codePointers.assign ((size_t) numChannels + 1, nullptr); // the writer wants a null-terminated list
    }
}

void OutputFile::write (const juce::AudioBuffer<float>& buffer, int start, int n)
{
    bool ok = false;
    if (type.isFloat)
    {
        ok = writer->writeFromAudioSampleBuffer (buffer, start, n);
    }
    else
    {
        // One step of a b-bit word is 2^-(b-1) of full scale. The writer takes 32-bit words
        // with the sample in the top b bits, so the code is scaled up by 2^(32-b).
        const double scale = (double) (1 << (type.bits - 1));
        const double highest = scale - 1.0;
        const juce::int64 toWord = juce::int64 (1) << (32 - type.bits);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* in = buffer.getReadPointer (ch, start);
            int* out = codes[(size_t) ch].data();
            for (int i = 0; i < n; ++i)
            {
                double code = std::nearbyint ((double) in[i] * scale);
                if (code > highest || code < -scale)
                {
                    code = juce::jlimit (-scale, highest, code);
                    ++clippedSamples;
                }
                out[i] = (int) ((juce::int64) code * toWord);
            }
            codePointers[(size_t) ch] = out;
        }
        ok = writer->write (codePointers.data(), n);
    }
    if (! ok)
        fail ("write failed: " + (writeProblem.isNotEmpty() ? writeProblem : juce::String ("the writer refused")));
    framesWritten += n;
}

void OutputFile::commit (juce::AudioFormatManager& formats)
{
    // The writer completes the header and closes the stream as it goes.
    writer.reset();
    if (writeProblem.isNotEmpty())
        fail ("write failed: " + writeProblem);

    std::unique_ptr<juce::AudioFormatReader> check (formats.createReaderFor (temporary.getFile()));
    if (check == nullptr || check->lengthInSamples != framesWritten || (int) check->numChannels != channels)
        fail ("the written file does not read back whole");
    check.reset();

    replaceTarget (temporary, path);
}

void OutputFile::fail (const juce::String& reason) const
{
    runError ("cannot write " + quoted (path) + ": " + reason);
}
} // namespace vx9::cli
