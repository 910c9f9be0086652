#pragma once

// What the vx9 tool's tests share: a folder of its own per test, the binary run in a child
// process against it, sound files written and read back, and the one-line error check.

#include "common/Sanitizers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vx9test
{
#if defined(VX9_TEST_ASAN)
/** The framework's FLAC reader shifts negative samples left, which UndefinedBehaviorSanitizer
    halts on; the sanitizer build (address and undefined together) leaves FLAC reading out. */
inline constexpr bool kCanReadFlac = false;
#else
inline constexpr bool kCanReadFlac = true;
#endif

/** What a run of vx9 printed, and its exit code (-1 when it did not exit normally). */
struct CliResult
{
    int exitCode = -1;
    juce::String out, err;
};

/** A sound file as read back: its samples and how it stores them. */
struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

/** The file as the tool reads it (integer steps included); empty if it is no sound file. */
inline AudioFile readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;
    if (reader == nullptr)
        return result;
    result.rate = reader->sampleRate;
    result.bits = (int) reader->bitsPerSample;
    result.isFloat = reader->usesFloatingPointData;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** Writes a buffer as WAV, AIFF or FLAC (by extension) with integer samples of the given size. */
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension();
    if (extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

/** A saved plug-in state among the test fixtures. */
inline juce::File stateFixture (const char* name)
{
    return juce::File (VX9_TEST_FIXTURES_DIR).getChildFile ("state").getChildFile (name);
}

/** Expects exactly one line on stderr, "vx9: ..." containing the fragment. */
inline void expectOneErrorLine (const CliResult& r, const juce::String& fragment)
{
    EXPECT_TRUE (r.err.startsWith ("vx9: ")) << r.err;
    EXPECT_TRUE (r.err.endsWithChar ('\n')) << r.err;
    EXPECT_FALSE (r.err.trimEnd().containsChar ('\n')) << r.err;
    EXPECT_TRUE (r.err.contains (fragment)) << "stderr: " << r.err << "expected: " << fragment;
}

/** What a help or command-line-mistake case prints: with exit code 0, the fragment on stdout
    and nothing on stderr; otherwise nothing on stdout and the fragment in the one stderr line. */
inline void expectHelpOrError (const CliResult& r, int exitCode, const juce::String& fragment)
{
    if (exitCode == 0)
    {
        EXPECT_TRUE (r.out.contains (fragment)) << r.out;
        EXPECT_TRUE (r.err.isEmpty()) << r.err;
    }
    else
    {
        EXPECT_TRUE (r.out.isEmpty()) << r.out;
        expectOneErrorLine (r, fragment);
    }
}

/** Runs another program (ffmpeg) to its end and returns what it printed; nothing if it could
    not start, ran over a minute or exited with an error. */
inline std::optional<juce::String> runForOutput (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return std::nullopt;
    auto output = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
        return std::nullopt;
    return output;
}

/** A folder of its own per test ("files" inside a temporary root named after the suite), with
    the vx9 binary run against it. */
class CliHarness : public ::testing::Test
{
protected:
    explicit CliHarness (const char* rootName) : rootName (rootName) {}

    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (rootName, {}, false);
        ASSERT_TRUE (root.createDirectory());
        dir = root.getChildFile ("files");
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    /** Starts vx9 with stdout and stderr captured separately, stdin from /dev/null; "{dir}" in
        an argument stands for the test's folder. Returns the process id, or -1. */
    pid_t start (const juce::StringArray& args) const
    {
        std::vector<std::string> words { VX9_CLI_PATH };
        for (const auto& a : args)
            words.push_back (a.replace ("{dir}", dir.getFullPathName()).toStdString());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);

        const auto outCapture = outFile().getFullPathName().toStdString();
        const auto errCapture = errFile().getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, outCapture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errCapture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        if (posix_spawn (&pid, VX9_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        return pid;
    }

    /** Waits for a started vx9 and collects what it printed. With a time limit (ms), a run that
        is still going then is killed and reported with exit code -1. */
    CliResult finish (pid_t pid, int limitMs = -1) const
    {
        CliResult result;
        int status = 0;
        bool exited = false;
        for (int waited = 0; pid > 0 && ! exited; waited += 10)
        {
            if (limitMs >= 0 && waited >= limitMs)
            {
                ::kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                break;
            }
            const pid_t done = waitpid (pid, &status, limitMs >= 0 ? WNOHANG : 0);
            if (done == pid)
                exited = true;
            else if (done < 0)
                break;
            else
                juce::Thread::sleep (10);
        }
        if (exited && WIFEXITED (status))
            result.exitCode = WEXITSTATUS (status);

        result.out = outFile().loadFileAsString();
        result.err = errFile().loadFileAsString();
        // Debug builds of the framework print its version from a static initialiser, before
        // main() runs, unless JUCE_DISABLE_JUCE_VERSION_PRINTING is defined for the library.
        if (result.err.startsWith ("JUCE v"))
            result.err = result.err.fromFirstOccurrenceOf ("\n", false, false);
        return result;
    }

    /** Runs vx9 to its end: start and finish. */
    CliResult run (const juce::StringArray& args) const { return finish (start (args)); }

    juce::File outFile() const { return root.getChildFile ("stdout.txt"); }
    juce::File errFile() const { return root.getChildFile ("stderr.txt"); }

    /** Names of everything in the test's folder, hidden files included, sorted. */
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f :
             dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    const char* const rootName;
    juce::File root, dir;
};
} // namespace vx9test
