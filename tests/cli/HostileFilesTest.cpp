// The vx9 tool pointed at what a hostile file, a careless user and a full disk give it: special
// files as inputs and outputs, endless inputs, absurd sample rates, sound files that are cut
// short or whose headers lie, damaged host presets. Every case ends with one line saying what is
// wrong, or with the work done on what is really there, and never with a replaced file.

#include "cli/CliHarness.h"
#include "common/Signals.h"
#include "state/HostStateFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace vx9test;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kFrames = 9600;
constexpr int kStereoFrameBytes24 = 2 * 3;
/** A run that still goes after this long hangs (a guard, not a measure of speed). */
constexpr int kHangLimitMs = 120000;
/** The device numbers of the null and zero devices, made as nodes in the test's own folder. */
constexpr unsigned kMemoryDeviceMajor = 1, kNullMinor = 3, kZeroMinor = 5;

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    file.loadFileAsData (b);
    return b;
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    ASSERT_TRUE (file.appendData (data, size)) << file.getFullPathName();
}

/** The first `size` bytes of a file, as a file of its own. */
void writeCut (const juce::File& from, const juce::File& to, size_t size)
{
    const auto bytes = bytesOf (from);
    ASSERT_LT (size, bytes.getSize());
    writeBytes (to, bytes.getData(), size);
}

/** Where a chunk's body starts in a RIFF or AIFF file (after its id and size). */
size_t chunkBody (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* at = std::search (begin, end, id, id + 4);
    EXPECT_NE (at, end) << id;
    return (size_t) (at - begin) + 8;
}

void putLittleEndian32 (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

/** The kind of a path as lstat sees it ('f' file, 'p' FIFO, 'c' device, 's' socket, 'l' link). */
char kindOf (const juce::File& file)
{
    struct stat info = {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return '-';
    if (S_ISLNK (info.st_mode))
        return 'l';
    if (S_ISFIFO (info.st_mode))
        return 'p';
    if (S_ISCHR (info.st_mode))
        return 'c';
    if (S_ISSOCK (info.st_mode))
        return 's';
    return S_ISREG (info.st_mode) ? 'f' : '?';
}

/** A socket bound to a path in the test's folder, closed with the object. */
struct BoundSocket
{
    explicit BoundSocket (const juce::File& path)
    {
        descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        bound = descriptor >= 0 && ::bind (descriptor, (const sockaddr*) &address, sizeof (address)) == 0;
    }
    ~BoundSocket()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
    int descriptor = -1;
    bool bound = false;
};

/** Writes into a FIFO from a thread of its own, once a reader opens it: the bytes given, or, for
    an endless stream, zeros until the reader goes. The writer waits in its open from the start,
    so a reader finds it there. */
class FifoWriter
{
public:
    FifoWriter (const juce::File& fifo, juce::MemoryBlock data, bool endless)
        : path (fifo.getFullPathName().toStdString()), thread ([this, data, endless] {
              // A reader that goes raises SIGPIPE in this thread; blocked here, the write fails
              // with EPIPE instead and ends the loop.
              sigset_t pipeSignal;
              sigemptyset (&pipeSignal);
              sigaddset (&pipeSignal, SIGPIPE);
              pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);
              const int d = ::open (path.c_str(), O_WRONLY);
              if (d < 0)
              {
                  finished = true;
                  return;
              }
              if (endless)
              {
                  const std::vector<char> zeros (1 << 16);
                  while (! stop && ::write (d, zeros.data(), zeros.size()) > 0)
                      ;
              }
              else if (! stop)
              {
                  [[maybe_unused]] const auto written = ::write (d, data.getData(), data.getSize());
              }
              ::close (d);
              finished = true;
          })
    {
    }

    /** Lets a writer still waiting for a reader go, then joins it. */
    ~FifoWriter()
    {
        stop = true;
        while (! finished)
        {
            if (const int d = ::open (path.c_str(), O_RDONLY | O_NONBLOCK); d >= 0)
                ::close (d);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        thread.join();
    }

private:
    const std::string path;
    std::atomic<bool> stop { false }, finished { false };
    std::thread thread;
};

class HostileFilesTest : public CliHarness
{
protected:
    HostileFilesTest() : CliHarness ("vx9-hostile-files-test") {}

    juce::File file (const char* name) const { return dir.getChildFile (name); }

    /** A FIFO in the test's folder. */
    juce::File fifo (const char* name) const
    {
        const auto f = file (name);
        EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0) << std::strerror (errno);
        return f;
    }

    /** A character device node of the memory driver in the test's folder, or a null file when
        this user may not make one. */
    juce::File deviceNode (const char* name, unsigned minor) const
    {
        const auto f = file (name);
        if (::mknod (f.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (kMemoryDeviceMajor, minor)) != 0)
            return {};
        return f;
    }
};
} // namespace

//==============================================================================
TEST_F (HostileFilesTest, InputsEndOnEveryKindOfFile)
{
    writeAudio (file ("in.wav"), noise (2, kFrames, 0.5f, 2), kRate);
    const auto state = stateFixture ("edited-v1.vc2");
    const auto silentFifo = fifo ("silent.fifo");
    const auto endlessFifo = fifo ("endless.fifo");
    const auto stateFifo = fifo ("state.fifo");
    const BoundSocket socket (file ("state.sock"));
    ASSERT_TRUE (socket.bound);
    const auto zero = deviceNode ("zero", kZeroMinor);
    const auto null = deviceNode ("null", kNullMinor);

    struct Case
    {
        const char* name;
        juce::File path;
        /** Bytes a writer puts into the FIFO; endless: zeros for ever. */
        std::optional<juce::MemoryBlock> written;
        bool endless;
        int exitCode;
        const char* fragment;
    };
    const Case cases[] = {
        { "a FIFO nobody writes to", silentFifo, std::nullopt, false, 1, "is a FIFO that nothing was written to" },
        { "a FIFO that never ends", endlessFifo, juce::MemoryBlock(), true, 1,
          "too large to be a saved plug-in state" },
        { "a FIFO carrying a state", stateFifo, bytesOf (state), false, 0, "VX-9 plug-in state" },
        { "a socket", file ("state.sock"), std::nullopt, false, 1, "is a socket" },
        { "the zero device", zero, std::nullopt, false, 1, "too large to be a saved plug-in state" },
        { "the null device", null, std::nullopt, false, 1, "the file is empty" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.path == juce::File())
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": this user may not make device nodes\n";
            continue;
        }
        for (const auto* command : { "show", "process" })
        {
            SCOPED_TRACE (command);
            if (juce::String (command) == "process" && c.exitCode == 0)
                continue; // the state's own bytes are no sound file to process
            std::unique_ptr<FifoWriter> writer;
            if (c.written.has_value())
                writer = std::make_unique<FifoWriter> (c.path, *c.written, c.endless);
            const auto args = juce::String (command) == "show"
                                  ? juce::StringArray { "state", "show", c.path.getFullPathName() }
                                  : juce::StringArray { "process", "--state", c.path.getFullPathName(), "{dir}/in.wav",
                                                        "{dir}/out.wav" };
            const auto r = finish (start (args), kHangLimitMs);
            writer.reset();
            ASSERT_EQ (r.exitCode, c.exitCode) << r.err;
            if (c.exitCode == 0)
                EXPECT_TRUE (r.out.contains (c.fragment)) << r.out;
            else
                expectOneErrorLine (r, "cannot read '" + c.path.getFullPathName() + "': " + c.fragment);
        }
    }
    EXPECT_FALSE (file ("out.wav").exists());

    // Sound files are read with seeks: a FIFO or a device is refused before it is opened.
    for (const auto& special : { silentFifo, zero })
    {
        if (special == juce::File())
            continue;
        for (const auto* command : { "measure", "learn" })
        {
            SCOPED_TRACE (command);
            const auto r = finish (start ({ command, special.getFullPathName() }), kHangLimitMs);
            EXPECT_EQ (r.exitCode, 1);
            expectOneErrorLine (r, "cannot read '" + special.getFullPathName() + "': is a ");
            EXPECT_TRUE (r.err.contains (", not a regular file")) << r.err;
        }
    }
}

TEST_F (HostileFilesTest, OutputsReplaceOnlyRegularFiles)
{
    writeAudio (file ("in.wav"), noise (2, kFrames, 0.5f, 3), kRate);
    const auto outFifo = fifo ("out.wav");
    const auto stateFifo = fifo ("saved.vx9state");
    const BoundSocket socket (file ("saved.sock"));
    ASSERT_TRUE (socket.bound);
    ASSERT_TRUE (outFifo.createSymbolicLink (file ("to-fifo.wav"), true));
    const auto null = deviceNode ("null.wav", kNullMinor);
    if (null != juce::File())
    {
        ASSERT_TRUE (null.createSymbolicLink (file ("to-device.wav"), true));
    }

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* fragment;
        bool needsDevice;
    };
    const Case cases[] = {
        { "OUT a FIFO",
          { "process", "{dir}/in.wav", "{dir}/out.wav" },
          "cannot write '{dir}/out.wav': is a FIFO, not a regular file",
          false },
        { "OUT a link to a FIFO",
          { "process", "{dir}/in.wav", "{dir}/to-fifo.wav" },
          "cannot write '{dir}/to-fifo.wav': it links to '{dir}/out.wav', a FIFO, not a regular file",
          false },
        { "OUT a device",
          { "process", "{dir}/in.wav", "{dir}/null.wav" },
          "cannot write '{dir}/null.wav': is a character device, not a regular file",
          true },
        { "OUT a link to a device",
          { "process", "{dir}/in.wav", "{dir}/to-device.wav" },
          "cannot write '{dir}/to-device.wav': it links to '{dir}/null.wav', a character device, not a regular file",
          true },
        { "--save-state a FIFO",
          { "process", "{dir}/in.wav", "{dir}/fine.wav", "--save-state", "{dir}/saved.vx9state" },
          "cannot write '{dir}/saved.vx9state': is a FIFO, not a regular file",
          false },
        { "--save-state a device",
          { "learn", "{dir}/in.wav", "--save-state", "{dir}/null.wav" },
          "cannot write '{dir}/null.wav': is a character device, not a regular file",
          true },
        { "--save-state a socket",
          { "learn", "{dir}/in.wav", "--save-state", "{dir}/saved.sock" },
          "cannot write '{dir}/saved.sock': is a socket, not a regular file",
          false },
        { "snapshot onto a FIFO", { "snapshot", "{dir}/to-fifo.png" }, "it links to '{dir}/out.wav', a FIFO", false },
    };
    ASSERT_TRUE (outFifo.createSymbolicLink (file ("to-fifo.png"), true));
    const auto before = listing();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.needsDevice && null == juce::File())
            continue;
        const auto r = finish (start (c.args), kHangLimitMs);
        EXPECT_EQ (r.exitCode, 1);
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
        expectOneErrorLine (r, juce::String (c.fragment).replace ("{dir}", dir.getFullPathName()));
        // Refused before any work: nothing written, nothing replaced, no temporary file left.
        EXPECT_EQ (listing(), before);
        EXPECT_EQ (kindOf (outFifo), 'p');
        EXPECT_EQ (kindOf (stateFifo), 'p');
        EXPECT_EQ (kindOf (file ("saved.sock")), 's');
        EXPECT_EQ (kindOf (file ("to-fifo.wav")), 'l');
        if (null != juce::File())
        {
            EXPECT_EQ (kindOf (null), 'c');
        }
    }
}

TEST_F (HostileFilesTest, SampleRatesOutsideEightTo768KilohertzAreRefused)
{
    struct Case
    {
        const char* name;
        /** The rate the file is written at, or patched into its header when above what the
            writer takes. */
        double rate;
        bool accepted;
    };
    const Case cases[] = {
        { "4 kHz", 4000.0, false },
        { "just below 8 kHz", 7999.0, false },
        { "8 kHz", 8000.0, true },
        { "768 kHz", 768000.0, true },
        { "just above 768 kHz", 768001.0, false },
        { "2^31 - 1 Hz", 2147483647.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = file ("rate.wav");
        writeAudio (in, noise (2, kFrames, 0.5f, 4), 48000.0);
        auto bytes = bytesOf (in);
        // The format chunk holds the channel count and format (2 bytes each), the rate, then
        // the bytes per second.
        const auto format = chunkBody (bytes, "fmt ");
        putLittleEndian32 (bytes, format + 4, (juce::uint32) c.rate);
        putLittleEndian32 (bytes, format + 8, (juce::uint32) std::min (c.rate * kStereoFrameBytes24, 4.0e9));
        writeBytes (in, bytes.getData(), bytes.getSize());

        for (const auto* command : { "process", "learn", "measure" })
        {
            SCOPED_TRACE (command);
            juce::StringArray args { command, in.getFullPathName() };
            if (juce::String (command) == "process")
                args.add ("{dir}/out.wav");
            if (juce::String (command) == "learn" && c.accepted)
                continue; // Learn at these rates is the plug-in's own test
            const auto r = finish (start (args), kHangLimitMs);
            if (c.accepted)
            {
                EXPECT_EQ (r.exitCode, 0) << r.err;
                continue;
            }
            EXPECT_EQ (r.exitCode, 1);
            expectOneErrorLine (r, "cannot read '" + in.getFullPathName() + "': its sample rate, "
                                       + juce::String ((juce::int64) c.rate)
                                       + " Hz, is outside the 8000 to 768000 Hz that VX-9 works at");
        }
        if (c.accepted)
        {
            EXPECT_EQ (readAudio (file ("out.wav")).rate, c.rate);
        }
        file ("out.wav").deleteFile();
    }
}

TEST_F (HostileFilesTest, CutAndLyingSoundFilesGiveWhatTheyHold)
{
    const auto original = noise (2, kFrames, 0.5f, 5);
    for (const auto* name : { "in.wav", "in.aiff", "in.flac" })
        writeAudio (file (name), original, kRate);
    const auto wav = bytesOf (file ("in.wav"));
    const auto aiff = bytesOf (file ("in.aiff"));
    const auto flac = bytesOf (file ("in.flac"));

    // Cut in the middle of their audio data.
    writeCut (file ("in.wav"), file ("cut.wav"), wav.getSize() / 2);
    writeCut (file ("in.aiff"), file ("cut.aiff"), aiff.getSize() / 2);
    writeCut (file ("in.flac"), file ("cut.flac"), flac.getSize() / 2);
    // A data chunk that claims about 4 GB, followed by 0.2 s of audio.
    auto lying = wav;
    putLittleEndian32 (lying, chunkBody (wav, "data") - 4, 0xffffff00u);
    writeBytes (file ("lying.wav"), lying.getData(), lying.getSize());
    // A FLAC stream header claiming 2^28 - 1 samples (93 minutes): the 36-bit count ends
    // STREAMINFO's fourteenth to eighteenth bytes, after "fLaC" and the block's 4-byte header.
    auto lyingFlac = flac;
    constexpr size_t kTotalSamplesAt = 4 + 4 + 13;
    constexpr juce::int64 kFlacClaim = (juce::int64 (1) << 28) - 1;
    lyingFlac[kTotalSamplesAt] = (char) (lyingFlac[kTotalSamplesAt] & 0xf0);
    for (size_t i = 1; i <= 4; ++i)
        lyingFlac[kTotalSamplesAt + i] = (char) ((kFlacClaim >> (8 * (4 - i))) & 0xff);
    writeBytes (file ("lying.flac"), lyingFlac.getData(), lyingFlac.getSize());
    // Only the stream header and metadata of a FLAC file.
    writeCut (file ("in.flac"), file ("header.flac"), 60);
    // A bit flipped in the middle of the FLAC frames.
    auto damaged = flac;
    damaged[flac.getSize() / 2] = (char) (damaged[flac.getSize() / 2] ^ 0x10);
    writeBytes (file ("damaged.flac"), damaged.getData(), damaged.getSize());

    const auto wavData = chunkBody (wav, "data");
    // AIFF's sound data chunk starts with an offset and a block size, 4 bytes each.
    const auto aiffData = chunkBody (aiff, "SSND") + 8;
    constexpr int kFlacBlock = 4096; // the framework's encoder writes frames of this many samples

    struct Case
    {
        const char* name;
        const char* input;
        /** Sample frames the file holds (0: a whole number of FLAC frames, fewer than written). */
        juce::int64 present;
        juce::int64 claimed;
    };
    const Case cases[] = {
        { "cut WAV", "cut.wav", (juce::int64) (wav.getSize() / 2 - wavData) / kStereoFrameBytes24, kFrames },
        { "cut AIFF", "cut.aiff", (juce::int64) (aiff.getSize() / 2 - aiffData) / kStereoFrameBytes24, kFrames },
        { "cut FLAC", "cut.flac", 0, kFrames },
        { "WAV claiming 4 GB", "lying.wav", kFrames, (juce::int64) 0xffffff00u / kStereoFrameBytes24 },
        { "FLAC claiming 93 minutes", "lying.flac", kFrames, kFlacClaim },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! kCanReadFlac && juce::String (c.input).endsWith (".flac"))
            continue;
        const auto r = finish (
            start ({ "process", file (c.input).getFullPathName(), "{dir}/out.wav", "--quiet", "--set", "mix=0" }),
            kHangLimitMs);
        ASSERT_EQ (r.exitCode, 0) << r.err;
        const auto out = readAudio (file ("out.wav"));
        const auto present = (juce::int64) out.samples.getNumSamples();
        if (c.present > 0)
            EXPECT_EQ (present, c.present);
        else
            EXPECT_TRUE (present > 0 && present < kFrames && present % kFlacBlock == 0) << present;
        // Never padded: the output is the input's own first samples (the dry signal at mix 0).
        juce::AudioBuffer<float> head (2, (int) present);
        for (int ch = 0; ch < 2; ++ch)
            head.copyFrom (ch, 0, original, ch, 0, (int) present);
        EXPECT_LT (maxDifference (out.samples, head), 1.0e-5f);
        // One line says how much was found against what the header claimed.
        EXPECT_TRUE (r.err.contains ("'" + file (c.input).getFullPathName() + "' ends early: it holds ")) << r.err;
        EXPECT_TRUE (r.err.contains ("(" + juce::String (present) + " samples) of audio, its header claims ")) << r.err;
        EXPECT_TRUE (r.err.contains ("(" + juce::String (c.claimed) + " samples)")) << r.err;
        EXPECT_TRUE (file ("out.wav").deleteFile());
    }

    // Learn listens to what is there: a file that claims hours ends like a short one.
    const auto learned = finish (start ({ "learn", file ("lying.wav").getFullPathName(), "--quiet", "--json" }),
                                 kHangLimitMs);
    ASSERT_EQ (learned.exitCode, 0) << learned.err;
    EXPECT_NEAR ((double) juce::JSON::parse (learned.out)["durationSeconds"], kFrames / kRate, 1.0e-9);

    // Nothing to work on is an error, and so is audio the file cannot vouch for.
    struct Refused
    {
        const char* input;
        const char* fragment;
    };
    const auto before = listing();
    for (const auto& c : { Refused { "header.flac", "the file holds no audio, though its header claims 0.200 s" },
                           Refused { "damaged.flac", "damaged FLAC data after " } })
    {
        SCOPED_TRACE (c.input);
        for (const auto* command : { "process", "learn", "measure" })
        {
            juce::StringArray args { command, file (c.input).getFullPathName() };
            if (juce::String (command) == "process")
                args.add ("{dir}/out.wav");
            const auto r = finish (start (args), kHangLimitMs);
            EXPECT_EQ (r.exitCode, 1);
            expectOneErrorLine (r, "cannot read '" + file (c.input).getFullPathName() + "': " + c.fragment);
            EXPECT_EQ (listing(), before);
        }
    }
    EXPECT_TRUE (bytesOf (file ("in.flac")) == flac);
}

TEST_F (HostileFilesTest, AFullDiskIsSaidSoAndLeavesNothing)
{
    // A tiny file system of the test's own, mounted in a user and mount namespace of its own.
    ASSERT_TRUE (file ("full").createDirectory());
    const auto full = file ("full").getFullPathName();
    if (! runForOutput ({ "unshare", "-Urm", "mount", "-t", "tmpfs", "tmpfs", full }).has_value())
        GTEST_SKIP() << "no user namespace here to mount a small file system in";

    writeAudio (file ("in.wav"), noise (2, kFrames, 0.5f, 6), kRate);
    const auto state = stateFixture ("learned-drum-8k.vc2"); // larger than the file system
    struct Case
    {
        const char* name;
        juce::String command;
        const char* written;
    };
    const auto cli = juce::String (VX9_CLI_PATH);
    const auto in = file ("in.wav").getFullPathName();
    const Case cases[] = {
        { "the sound output", cli + " process '" + in + "' '" + full + "/out.wav' --quiet", "/out.wav" },
        { "the saved state",
          cli + " process '" + in + "' '" + dir.getFullPathName() + "/out.wav' --quiet --state '"
              + state.getFullPathName() + "' --save-state '" + full + "/saved.vx9state'",
          "/saved.vx9state" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One page of room; the tool's stderr is kept beside the test's folder, the listing of
        // the full file system after the run goes to stdout.
        const auto script = "mount -t tmpfs -o size=4k tmpfs '" + full + "' && " + c.command + " 2>'"
                            + errFile().getFullPathName() + "'; echo \"exit=$?\"; ls -A '" + full + "'";
        const auto printed = runForOutput ({ "unshare", "-Urm", "sh", "-c", script });
        ASSERT_TRUE (printed.has_value());
        EXPECT_EQ (printed->trim(), "exit=1"); // and the file system holds nothing
        CliResult r;
        r.err = errFile().loadFileAsString();
        expectOneErrorLine (r, "cannot write '" + full + c.written + "': write failed: the disk is full");
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (HostileFilesTest, ADamagedPresetTrailerIsNoReasonToFail)
{
    // A VST3 preset whose component state ends with the wrapper's trailer, its private data's
    // size damaged to values near and beyond the 64-bit limits.
    const auto state = bytesOf (stateFixture ("edited-v1.vc2"));
    for (const juce::int64 privateSize :
         { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::max() - 20,
           std::numeric_limits<juce::int64>::min(), (juce::int64) 1 << 40 })
    {
        SCOPED_TRACE (privateSize);
        juce::MemoryOutputStream component;
        component.write (state.getData(), state.getSize());
        component.writeInt64 (0);
        component.writeInt64 (privateSize);
        component.write ("JUCEPrivateData", 15);
        const auto preset = vx9::vst3PresetHolding (component.getMemoryBlock());
        writeBytes (file ("damaged.vstpreset"), preset.getData(), preset.getSize());

        const auto r = run ({ "state", "show", "{dir}/damaged.vstpreset", "--json" });
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_EQ ((double) juce::JSON::parse (r.out)["parameters"]["threshold"], -31.5) << r.out;
    }
}
