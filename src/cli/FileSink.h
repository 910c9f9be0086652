#pragma once

#include <juce_core/juce_core.h>

namespace vx9::cli
{
/** An output stream straight onto a file: each write goes to the file at once and is carried on
    after a short write until every byte is down or the system refuses, and the first refusal is
    kept with the system's reason. A full disk is therefore reported as one, however many layers
    (an audio writer, a header rewrite on destruction) sit between the failing write and the
    check. The reason goes into a string owned by the caller, which must outlive the sink; it
    stays empty while everything succeeds. */
class FileSink final : public juce::OutputStream
{
public:
    /** Creates or truncates the file (mode 0666 less the umask). */
    FileSink (const juce::File& file, juce::String& problem);
    /** Closes the file; a failure of the close (some file systems report a full disk only then)
        is kept like a failed write. */
    ~FileSink() override;

    bool openedOk() const { return descriptor >= 0; }

    bool write (const void* data, size_t numBytes) override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return position; }
    void flush() override {}

private:
    void keep (int error);

    int descriptor = -1;
    juce::int64 position = 0;
    juce::String& problem;

    JUCE_DECLARE_NON_COPYABLE (FileSink)
};
} // namespace vx9::cli
