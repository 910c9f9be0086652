/*
 * Writes straight through a POSIX descriptor: the constructor opens it, write and setPosition act
 * on it, and the destructor closes it, with the position tracked by hand. Each failure goes
 * through keep, which stores only the first errno text. After that, write refuses every call.
 */
#include "cli/FileSink.h"

#include "cli/CommandLine.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vx9::cli
{
namespace
{
/** Files the tool writes are readable by everyone the umask allows, like a shell's. */
constexpr mode_t kNewFileMode = 0666;
} // namespace

FileSink::FileSink (const juce::File& file, juce::String& problemOut) : problem (problemOut)
{
    // O_TRUNC empties an existing file, and O_CLOEXEC keeps the descriptor out of any child
    // process.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0)
        keep (errno);
}

FileSink::~FileSink()
{
    if (descriptor >= 0 && ::close (descriptor) != 0)
        keep (errno);
}

void FileSink::keep (int error)
{
    if (problem.isEmpty())
        problem = describeErrno (error);
}

bool FileSink::write (const void* data, size_t numBytes)
{
    if (descriptor < 0 || problem.isNotEmpty())
        return false;
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);
        // A signal that cuts in before any byte is written gives EINTR, so the same bytes are
        // simply tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that takes nothing without an error would never finish.
            keep (written < 0 ? errno : EIO);
            return false;
        }
        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }
    return true;
}

bool FileSink::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0)
        return false;
    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        keep (errno);
        return false;
    }
    position = newPosition;
    return true;
}
} // namespace vx9::cli
