#include "cli/InputFile.h"

#include "cli/CommandLine.h"

#include <cerrno>
#include <unistd.h>

namespace vx9::cli
{
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::String& path)
{
    const auto fail = [&path] (const juce::String& reason) {
        runError ("cannot read " + quoted (path) + ": " + reason);
    };

    if (! file.exists())
        fail ("no such file");
    if (file.isDirectory())
        fail ("is a directory");
    if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
        fail (describeErrno (errno));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        fail ("not a readable WAV, AIFF or FLAC file");
    return reader;
}
} // namespace vx9::cli
