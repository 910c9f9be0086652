#include "learn/DriveEqWorker.h"

#include "dsp/Decibels.h"
#include "dsp/Loudness.h"
#include "learn/DriveEqRenders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace vx9
{
namespace
{
/** The floor of the peaks' levels, dB. */
constexpr float kPeakFloorDb = -120.0f;

/** The loudest a driven render may be compensated: the driven peak ends at most this many dB
    above the reference peak. */
constexpr float kPeakAllowanceDb = 1.0f;
/** Each render thread asks whether to stop before every this-many-th block it runs (about
    85 ms of audio at 48 kHz): with the threads sharing a busy machine, a stop must still find
    them all soon. */
constexpr int kDriveEqCancelInterval = 8;
/** The drive types by the cost of their renders, the most expensive first: TAPE (hysteresis),
    TRANSFORMER, FET, TUBE. */
constexpr std::array<int, kDriveTypes> kDriveTypesHeaviestFirst { kDriveTape, kDriveTransformer, kDriveFet,
                                                                  kDriveTube };

/** The audio a job renders: one pointer per channel and the samples of each. */
struct CaptureInput
{
    std::vector<const float*> channels;
    int numSamples = 0;
};

/** The captured channels, or the mono capture when there are none. Channels of unequal length
    (never made by the capture) are read only as far as the shortest. */
CaptureInput captureInput (const DriveEqJob& job)
{
    CaptureInput input;
    if (! job.channelAudio.empty())
    {
        size_t length = job.channelAudio.front().size();
        for (const auto& channel : job.channelAudio)
        {
            input.channels.push_back (channel.data());
            length = std::min (length, channel.size());
        }
        input.numSamples = (int) std::min (length, (size_t) std::numeric_limits<int>::max());
    }
    else
    {
        input.channels.push_back (job.monoAudio.data());
        input.numSamples = (int) std::min (job.monoAudio.size(), (size_t) std::numeric_limits<int>::max());
    }
    return input;
}

/** The job's settings as measured: the plain wet path, with no parallel dry share, no output
    trim and no compensation. */
CompressorSettings measurementSettings (CompressorSettings base)
{
    base.mix = 1.0f;
    base.outputDb = 0.0f;
    base.autoMakeup = true;
    base.driveEq.valid = false;
    return base;
}

/** The renders: the reference (drive off) first, so that a silent capture ends the job early,
    then each drive type (the most expensive types first, so that the threads finish close
    together) at each amount. Every render stands on its own: the order changes nothing in the
    table. */
std::vector<DriveEqRender> driveEqRenders (const CompressorSettings& base)
{
    std::vector<DriveEqRender> renders;
    renders.reserve (1 + (size_t) kDriveTypes * (kDriveEqAmountPct.size() - 1));
    renders.push_back ({ base, -1, 0 });
    renders.front().settings.driveOn = false;
    for (int type : kDriveTypesHeaviestFirst)
    {
        for (size_t index = 1; index < kDriveEqAmountPct.size(); ++index)
        {
            DriveEqRender r { base, type, index };
            r.settings.driveOn = true;
            r.settings.driveType = type;
            r.settings.drive = kDriveEqAmountPct[index];
            renders.push_back (r);
        }
    }
    return renders;
}
} // namespace

float driveEqEntryDb (float referenceLkfs, float referencePeak, float drivenLkfs, float drivenPeak) noexcept
{
    if (drivenLkfs <= kSilentLkfs)
        return 0.0f;
    float entry = referenceLkfs - drivenLkfs;
    if (referencePeak > 0.0f && drivenPeak > 0.0f)
        entry = std::min (entry, amplitudeToDb (referencePeak, kPeakFloorDb) - amplitudeToDb (drivenPeak, kPeakFloorDb)
                                     + kPeakAllowanceDb);
    return entry;
}

int driveEqThreadCount() noexcept
{
    return std::max (1, (int) std::thread::hardware_concurrency());
}

DriveEqTable computeDriveEqTable (const DriveEqJob& job, const std::function<bool()>& cancel, int threads)
{
    const auto input = captureInput (job);
    auto renders = driveEqRenders (measurementSettings (job.settings));
    DriveEqRenders set (renders, input.channels.data(), (int) input.channels.size(), input.numSamples, job.sampleRate);
    if (! set.run (cancel, threads, kDriveEqCancelInterval))
        return {};

    const auto& ref = renders.front().result;
    DriveEqTable table;
    for (const auto& r : renders)
        if (r.type >= 0)
            table.makeupDb[(size_t) r.type][r.index] = driveEqEntryDb (ref.loudnessLkfs, ref.peak,
                                                                       r.result.loudnessLkfs, r.result.peak);
    table.valid = true;
    return table;
}

//==============================================================================
DriveEqWorker::DriveEqWorker() : juce::Thread ("VX9 drive eq table") {}

DriveEqWorker::~DriveEqWorker()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void DriveEqWorker::run()
{
    // The captured audio (up to 40 s per channel) is needed only while the table is measured;
    // the thread lets it go however the run ends, instead of holding it until the next Learn.
    const auto releaseAudio = [this] {
        job.monoAudio = {};
        job.channelAudio = {};
    };
    if (threadShouldExit())
    {
        releaseAudio();
        return;
    }

    const auto table = computeDriveEqTable (
        job, [this] { return threadShouldExit(); }, threads > 0 ? threads : driveEqThreadCount());
    releaseAudio();

    if (threadShouldExit())
        return;
    const std::lock_guard<std::mutex> lock (resultLock);
    result = table;
    resultLearnId = job.learnId;
    resultReady = true;
}

void DriveEqWorker::stop()
{
    signalThreadShouldExit();
    // The job belongs to the thread until it has ended; a thread that overran the wait keeps it.
    if (waitForThreadToExit (stopTimeoutMs))
        job = DriveEqJob {};

    const std::lock_guard<std::mutex> lock (resultLock);
    result = DriveEqTable {};
    resultLearnId = 0;
    resultReady = false;
}

bool DriveEqWorker::startJob (DriveEqJob newJob)
{
    stop();
    if (isThreadRunning())
        return false;
    {
        const std::lock_guard<std::mutex> lock (resultLock);
        result = DriveEqTable {};
        resultReady = false;
    }
    job = std::move (newJob);
    return startThread (juce::Thread::Priority::background);
}

bool DriveEqWorker::takeResult (DriveEqTable& table)
{
    int learnId = 0;
    return takeResult (table, learnId);
}

bool DriveEqWorker::takeResult (DriveEqTable& table, int& learnId)
{
    const std::lock_guard<std::mutex> lock (resultLock);
    if (! resultReady)
        return false;
    table = result;
    learnId = resultLearnId;
    result = DriveEqTable {};
    resultLearnId = 0;
    resultReady = false;
    return true;
}
} // namespace vx9
