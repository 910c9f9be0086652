#include "learn/DriveEqRenders.h"

#include "dsp/Loudness.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <thread>
#include <tuple>

#if JUCE_LINUX
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vx9
{
namespace
{
/** The niceness a helper takes when the idle class is refused: the lowest priority of the
    normal class. */
constexpr int kLowestNiceness = 19;

/** Puts the calling thread at the back of the machine's queue: the scheduler's idle class on
    Linux (JUCE's background priority), or failing that the lowest niceness. Does nothing where
    neither is allowed; the work goes on at the priority it has. */
void lowerThisThreadsPriority() noexcept
{
#if JUCE_LINUX
    const sched_param none {};
    if (pthread_setschedparam (pthread_self(), SCHED_IDLE, &none) == 0)
        return;
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), kLowestNiceness);
#endif
}
} // namespace

DriveEqRenders::DriveEqRenders (std::vector<DriveEqRender>& rendersToRun, const float* const* inputChannels,
                                int channels, int samples, double rate)
    : renders (rendersToRun), input (inputChannels), numChannels (std::max (0, channels)),
      numSamples (std::max (0, samples)), sampleRate (rate),
      blocks ((numSamples + kOfflineRenderBlock - 1) / kOfflineRenderBlock), streams (renders.size())
{
    // The renders of one drive type whose hysteresis sees the same field at every amount form a
    // group; a type with one such render has nothing to share.
    std::map<int, std::vector<int>> byType;
    for (size_t i = 0; i < renders.size(); ++i)
    {
        streams[i].render = &renders[i];
        if (renders[i].type >= 0 && CompressorCore::sharesMagnetisationAcrossAmounts (renders[i].settings))
            byType[renders[i].type].push_back ((int) i);
    }
    for (const auto& [type, members] : byType)
    {
        if (members.size() < 2)
            continue;
        Group group;
        group.recorder = members.front();
        group.replayers.assign (members.begin() + 1, members.end());
        groups.push_back (std::move (group));
    }
    for (size_t g = 0; g < groups.size(); ++g)
    {
        streams[(size_t) groups[g].recorder].role = Role::recorder;
        streams[(size_t) groups[g].recorder].group = (int) g;
        for (int r : groups[g].replayers)
        {
            streams[(size_t) r].role = Role::replayer;
            streams[(size_t) r].group = (int) g;
        }
    }
}

DriveEqRenders::~DriveEqRenders() = default;

bool DriveEqRenders::run (const std::function<bool()>& cancel, int threads, int cancelInterval)
{
    if (blocks == 0)
    {
        // Nothing to render: every measurement is silence, the reference's too.
        for (auto& r : renders)
            r.result = {};
        return renders.empty() || renders.front().type >= 0;
    }

    calibration.prepare (sampleRate, std::max (1, numChannels));
    for (auto& group : groups)
        for (auto& tape : group.tapes)
            tape.prepare (kOfflineRenderBlock);
    unfinished = (int) streams.size();

    const int interval = std::max (1, cancelInterval);
    const int wanted = std::clamp (threads, 1, std::max (1, (int) streams.size()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < wanted; ++t)
    {
        try
        {
            helpers.emplace_back ([this, &cancel, interval] {
                lowerThisThreadsPriority();
                work (cancel, interval);
            });
        }
        catch (const std::system_error&)
        {
            break; // no more threads to be had: the ones running take every block
        }
    }
    work (cancel, interval);
    for (auto& helper : helpers)
        helper.join();
    return ! abandoned && unfinished == 0;
}

void DriveEqRenders::work (const std::function<bool()>& cancel, int cancelInterval)
{
    int blocksRun = 0;
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        int next = -1;
        while (! abandoned && unfinished > 0 && (next = pick()) < 0)
            progress.wait (hold);
        if (abandoned || unfinished == 0)
            return;

        auto& stream = streams[(size_t) next];
        stream.busy = true;
        hold.unlock();

        bool served = false;
        bool failed = ++blocksRun % cancelInterval == 0 && cancel && cancel();
        if (! failed)
        {
            try
            {
                served = renderBlock (stream);
            }
            catch (const std::exception&)
            {
                failed = true; // no memory for a render: the job cannot be completed
            }
        }

        hold.lock();
        if (failed)
        {
            stream.busy = false;
            abandon();
            return;
        }
        finishBlock (stream, served);
        progress.notify_all();
    }
}

bool DriveEqRenders::mayRun (const Stream& stream) const noexcept
{
    if (stream.busy || stream.next >= blocks)
        return false;
    if (stream.role == Role::plain)
        return true;

    const auto& group = groups[(size_t) stream.group];
    if (stream.role == Role::replayer)
        return stream.next < streams[(size_t) group.recorder].next; // the block is on a tape

    // The recorder's next tape must have been replayed by every replayer still replaying.
    for (int r : group.replayers)
    {
        const auto& replayer = streams[(size_t) r];
        if (replayer.role == Role::replayer && replayer.next < blocks && stream.next - replayer.next >= kTapes)
            return false;
    }
    return true;
}

int DriveEqRenders::pick() const noexcept
{
    // The reference first, then the recorders, then the replayers furthest behind, then the
    // plain renders, each kind in the order of the list.
    const auto rank = [this] (int i) {
        const auto& s = streams[(size_t) i];
        if (s.render->type < 0)
            return std::make_tuple (0, 0, i);
        switch (s.role)
        {
            case Role::recorder: return std::make_tuple (1, 0, i);
            case Role::replayer: return std::make_tuple (2, s.next, i);
            case Role::plain: break;
        }
        return std::make_tuple (3, 0, i);
    };

    int best = -1;
    for (int i = 0; i < (int) streams.size(); ++i)
        if (mayRun (streams[(size_t) i]) && (best < 0 || rank (i) < rank (best)))
            best = i;
    return best;
}

bool DriveEqRenders::renderBlock (Stream& stream)
{
    if (stream.stepped == nullptr)
    {
        stream.core = std::make_unique<CompressorCore>();
        stream.stepped = std::make_unique<SteppedRender> (*stream.core, input, numChannels, numSamples, sampleRate,
                                                          stream.render->settings, &calibration);
    }

    switch (stream.role)
    {
        case Role::recorder:
            return stream.stepped->renderBlockRecording (
                groups[(size_t) stream.group].tapes[(size_t) (stream.next % kTapes)]);
        case Role::replayer:
            return stream.stepped->renderBlockReplaying (
                groups[(size_t) stream.group].tapes[(size_t) (stream.next % kTapes)]);
        case Role::plain: break;
    }
    stream.stepped->renderBlock();
    return true;
}

void DriveEqRenders::finishBlock (Stream& stream, bool served)
{
    ++stream.next;
    if (stream.role != Role::plain)
    {
        auto& group = groups[(size_t) stream.group];
        if (! served)
            stopSharing (group); // leaves this stream, still busy, to what follows
        if (! group.shared)
        {
            // A recorder's blocks are plain ones whatever became of its tape. A replayer cannot
            // go on without tapes: unless it has just finished with every block held, it
            // starts again as a plain render.
            if (stream.role == Role::recorder)
                stream.role = Role::plain;
            else if (! served || stream.next < blocks)
                restartAsPlain (stream);
        }
    }
    stream.busy = false;
    if (stream.next < blocks)
        return;

    stream.render->result = stream.stepped->result();
    stream.stepped.reset();
    stream.core.reset();
    --unfinished;
    if (stream.render->type < 0 && stream.render->result.loudnessLkfs <= kSilentLkfs)
        abandon(); // a silent reference: the table is all zero, whatever the driven renders give
}

void DriveEqRenders::stopSharing (Group& group)
{
    if (! group.shared)
        return;
    group.shared = false;
    for (int r : group.replayers)
    {
        auto& replayer = streams[(size_t) r];
        // A finished replayer's blocks all held; a busy one is seen to when its block ends.
        if (! replayer.busy && replayer.role == Role::replayer && replayer.next < blocks)
            restartAsPlain (replayer);
    }
    auto& recorder = streams[(size_t) group.recorder];
    if (! recorder.busy)
        recorder.role = Role::plain;
}

void DriveEqRenders::restartAsPlain (Stream& stream)
{
    stream.role = Role::plain;
    stream.next = 0;
    stream.stepped.reset();
    stream.core.reset();
    ++restarts;
}

void DriveEqRenders::abandon() noexcept
{
    abandoned = true;
    progress.notify_all();
}
} // namespace vx9
