#pragma once

#include "dsp/CompressorCore.h"
#include "dsp/CompressorSettings.h"
#include "dsp/MagnetisationTape.h"
#include "learn/OfflineRender.h"
#include "learn/SteppedRender.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vx9
{
/** One render of a drive EQ job: its settings, its place in the table and its measurement. */
struct DriveEqRender
{
    CompressorSettings settings;
    int type = -1;    ///< a DriveType, -1 for the reference (drive off)
    size_t index = 0; ///< into kDriveEqAmountPct
    OfflineRenderResult result {};
};

/** The renders of a drive EQ job, shared out among threads a block at a time.

    Each render runs as a series of kOfflineRenderBlock-sample blocks through a core of its own
    (SteppedRender) and is measured as it goes. The renders of one drive type whose hysteresis
    sees the same field at every amount (CompressorCore::sharesMagnetisationAcrossAmounts) form a
    group: the first of them records the magnetisation of each block onto one of kTapes tapes
    and the others replay it, so that the hysteresis, the longest chain of dependent steps in a
    render, runs once per block for the whole group. The recorder may run at most kTapes blocks
    ahead of the slowest replayer. A replay that does not hold (its field differed from the
    recorded one) sends the group's unfinished replayers back to the start as plain renders.

    Threads take blocks, not whole renders: each takes the first render, in this order, that has
    a block it may run: the reference (a silent one ends the job early), the recorders, the
    replayers (the one furthest behind first), then the plain renders in the order of the list
    (heaviest first). The recorders run whenever they may, the replayers keep their rings
    moving, and the small plain renders at the end let the threads finish close together.

    Every result is the one runThroughCore measures for the render, bit for bit, whatever the
    number of threads and the order the blocks ran in. Offline use. */
class DriveEqRenders
{
public:
    /** Tapes of a group: blocks the recorder may run ahead of its slowest replayer. */
    static constexpr int kTapes = 4;

    /** The renders (the first the reference when its type is -1) of an input of numChannels
        pointers of numSamples samples at sampleRate, which must outlive the object. The renders
        of one drive type may differ in their drive amount only. */
    DriveEqRenders (std::vector<DriveEqRender>& renders, const float* const* input, int numChannels, int numSamples,
                    double sampleRate);
    ~DriveEqRenders();

    /** Renders every render on `threads` threads: the caller's and up to threads - 1 helpers
        (fewer when no more can be started, never more than the renders), which lower themselves
        to background priority; all are joined before it returns. cancel (may be empty) is asked
        before every cancelInterval-th block a thread runs, from any of the threads. Once it
        answers true, the reference render turns out silent or an allocation fails, every
        thread stops after its current block and run returns false; true when every render
        has its result. Call once. Allocates. */
    bool run (const std::function<bool()>& cancel, int threads, int cancelInterval);

    /** Groups of renders that share the magnetisation. */
    int sharingGroups() const noexcept { return (int) groups.size(); }
    /** Renders of a group that started again as plain renders because a replay did not hold
        (none in a job whose renders are made as documented above). After run(). */
    int restartedReplays() const noexcept { return restarts; }

private:
    enum class Role
    {
        plain,
        recorder,
        replayer
    };

    /** One render as a series of blocks. */
    struct Stream
    {
        DriveEqRender* render = nullptr;
        Role role = Role::plain;
        int group = -1;
        /** Blocks rendered (the next one to render). */
        int next = 0;
        /** A thread is rendering a block of it. */
        bool busy = false;
        /** The render while it runs; made by the thread that starts it, let go when it ends. */
        std::unique_ptr<CompressorCore> core;
        std::unique_ptr<SteppedRender> stepped;
    };

    /** Renders of one drive type sharing the magnetisation: a recorder and its replayers. */
    struct Group
    {
        int recorder = -1;
        std::vector<int> replayers;
        std::array<MagnetisationTape, kTapes> tapes;
        bool shared = true;
    };

    /** One thread's work: blocks until there are none left or the job ends. */
    void work (const std::function<bool()>& cancel, int cancelInterval);
    /** The stream whose block comes next, or -1 when none may run now. Under lock. */
    int pick() const noexcept;
    bool mayRun (const Stream& stream) const noexcept;
    /** Renders the next block of a stream this thread holds; false when its tape did not serve
        (an incomplete recording or a replay that did not hold). Without lock. */
    bool renderBlock (Stream& stream);
    /** A block of the stream has been rendered (served: its tape served); under lock. */
    void finishBlock (Stream& stream, bool served);
    /** The group's replays cannot be trusted: its members go on as plain renders, the
        unfinished replayers from the start. Under lock. */
    void stopSharing (Group& group);
    void restartAsPlain (Stream& stream);
    /** Ends the job for every thread. Under lock. */
    void abandon() noexcept;

    std::vector<DriveEqRender>& renders;
    const float* const* input;
    int numChannels, numSamples;
    double sampleRate;
    int blocks = 0;

    /** The core that lends every render's core its drive calibration; prepared by run(). */
    CompressorCore calibration;

    std::vector<Stream> streams;
    std::vector<Group> groups;

    /** Guards the streams' and groups' bookkeeping (not the renders' cores, which only the
        thread holding a stream touches). */
    std::mutex lock;
    /** Signalled whenever a block ends or the job is abandoned. */
    std::condition_variable progress;
    int unfinished = 0;
    bool abandoned = false;
    int restarts = 0;
};
} // namespace vx9
