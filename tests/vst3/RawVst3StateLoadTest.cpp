// Loads states into the built VST3 binary's component and edit controller the way Ardour 7 loads a
// preset from its preset list: on a thread of the host's that is not the plug-in's message thread,
// while the host holds a lock of its own that its restartComponent takes too. The plug-in's message
// thread meanwhile delivers a restart and waits in restartComponent for that lock. Neither thread
// may wait for the other: the plug-in must not call restartComponent from inside the host's call
// (Ardour's thread would wait for itself), and the host must see the loaded values when
// setComponentState returns, then hear of them once it lets go of its lock.

#include "common/StateBlobs.h"
#include "vst3/RawVst3Module.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace vx9test;
namespace Vst = Steinberg::Vst;
using Steinberg::kResultOk;
using Steinberg::tresult;

namespace
{
// Bounds for the plug-in's message thread to arrive at the host and for a waiting restart to get
// the host's lock; a healthy run takes a fraction of them.
constexpr auto kArrivalLimit = std::chrono::seconds (10);
constexpr auto kLockLimit = std::chrono::seconds (10);
// Parameter values travel as doubles and are stored as floats.
constexpr double kValueTolerance = 1.0e-6;

/** queryInterface of a test object that is one interface (and FUnknown): itself for either,
    nothing for any other. */
template <typename Interface>
tresult answerQuery (Interface* self, const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid)
        || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
    {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

/** The bytes of a state as a host hands them to setState and setComponentState. It lives on the
    test's stack, so counting references is left out. */
class ReadStream final : public Steinberg::IBStream
{
public:
    explicit ReadStream (const juce::MemoryBlock& bytesIn) : bytes (bytesIn) {}

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        return answerQuery<Steinberg::IBStream> (this, iid, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto count = (Steinberg::int32) std::clamp<Steinberg::int64> (
            (Steinberg::int64) bytes.getSize() - position, 0, std::max (numBytes, 0));
        std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kNotImplemented;
    }
    tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const Steinberg::int64 base = mode == kIBSeekSet   ? 0
                                      : mode == kIBSeekCur ? position
                                                           : (Steinberg::int64) bytes.getSize();
        position = std::clamp<Steinberg::int64> (base + pos, 0, (Steinberg::int64) bytes.getSize());
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

private:
    const juce::MemoryBlock& bytes;
    Steinberg::int64 position = 0;
};

/** The component handler of a host like Ardour 7: it holds a lock of its own while it loads a
    state, and its restartComponent takes that lock. A restartComponent on the thread that holds
    the lock, where the real host would wait for itself, is counted instead; one on another thread
    waits for the lock (at most kLockLimit, then it counts as given up). */
class LockingHost final : public Vst::IComponentHandler
{
public:
    /** Takes the host's lock for a load on this thread. */
    void beginLoad()
    {
        lock.lock();
        loadingThread = std::this_thread::get_id();
    }

    void endLoad()
    {
        loadingThread = std::thread::id();
        lock.unlock();
    }

    tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if (loadingThread.load() == std::this_thread::get_id())
        {
            ++restartsInsideTheLoad;
            return kResultOk;
        }
        {
            const std::lock_guard<std::mutex> guard (records);
            ++waiting;
        }
        changed.notify_all();
        std::unique_lock<std::timed_mutex> held (lock, std::defer_lock);
        const bool got = held.try_lock_for (kLockLimit);
        {
            const std::lock_guard<std::mutex> guard (records);
            --waiting;
            if (got)
                delivered.push_back (flags);
            else
                ++gaveUp;
        }
        changed.notify_all();
        return kResultOk;
    }

    /** Waits, at most kArrivalLimit, until `done` holds for the records. */
    template <typename Condition>
    bool waitFor (Condition done)
    {
        std::unique_lock<std::mutex> guard (records);
        return changed.wait_for (guard, kArrivalLimit, [&] { return done(); });
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        return answerQuery<Vst::IComponentHandler> (this, iid, obj);
    }
    // The test owns the host; the plug-in's references do not keep it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::atomic<int> restartsInsideTheLoad { 0 };
    // Guarded by records.
    int waiting = 0;
    int gaveUp = 0;
    std::vector<Steinberg::int32> delivered;
    std::mutex records;

private:
    std::timed_mutex lock;
    std::atomic<std::thread::id> loadingThread {};
    std::condition_variable changed;
};

} // namespace

TEST (RawVst3Host, StateLoadsUnderTheHostsLockWhileTheMessageThreadWaitsForIt)
{
    const RawVst3Module module;
    LockingHost host;
    RawVst3Plugin plugin (module, &host);
    ASSERT_TRUE (plugin.ready);

    juce::MemoryBlock fresh;
    {
        VX9AudioProcessor processor;
        fresh = savedState (processor);
    }
    const auto edited = everyOtherParameterEdited();
    const auto expected = normalisedValuesAfterLoading (edited);
    ASSERT_NE (expected, normalisedValuesAfterLoading (fresh));

    const auto load = [&plugin] (const juce::MemoryBlock& state) {
        ReadStream forComponent (state), forController (state);
        EXPECT_EQ (plugin.component->setState (&forComponent), kResultOk);
        // Ardour reads the values back only after a successful call.
        return plugin.controller->setComponentState (&forController);
    };

    // A first load leaves a restart for the message thread, which then waits for the host's lock.
    host.beginLoad();
    load (fresh);
    const bool messageThreadWaits = host.restartsInsideTheLoad == 0 && host.waitFor ([&] { return host.waiting > 0; });

    // The second load runs while it waits; the host reads the values as the call returns.
    const auto result = load (edited);
    const auto readBack = plugin.hostValues();
    host.endLoad();

    // Then both loads' restarts get through: the one that waited, and the one the second load
    // posted while it waited.
    constexpr size_t kLoads = 2;
    const bool allDelivered = host.waitFor ([&] { return host.waiting == 0 && host.delivered.size() >= kLoads; });

    EXPECT_EQ (host.restartsInsideTheLoad.load(), 0)
        << "restartComponent was called from inside the host's call, on the thread that holds its lock";
    EXPECT_TRUE (messageThreadWaits) << "no restart came from the plug-in's message thread during the load";
    EXPECT_EQ (result, kResultOk);
    for (const auto& [name, value] : expected)
    {
        ASSERT_EQ (readBack.count (name), 1u) << name;
        EXPECT_NEAR (readBack.at (name), value, kValueTolerance) << name;
    }

    EXPECT_TRUE (allDelivered);
    const std::lock_guard<std::mutex> guard (host.records);
    EXPECT_EQ (host.gaveUp, 0);
    EXPECT_TRUE (std::any_of (host.delivered.begin(), host.delivered.end(),
                              [] (auto flags) { return (flags & Vst::kParamValuesChanged) != 0; }));
}
