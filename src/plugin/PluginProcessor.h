#pragma once

#include "dsp/CompressorCore.h"
#include "dsp/TruePeakDetector.h"
#include "feedback/ShutdownGuard.h"
#include "learn/DriveEqWorker.h"
#include "learn/LearnResult.h"
#include "learn/SourceProfile.h"
#include "learn/ThresholdModel.h"
#include "plugin/LearnRun.h"
#include "plugin/LevelHistory.h"
#include "plugin/ParameterTable.h"
#include "plugin/ProcessorMeters.h"
#include "plugin/ProfileHandoff.h"
#include "plugin/TargetView.h"
#include "state/StateCodecs.h"
#include "state/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vx9
{
/** True peak (linear) of a block: runs min(detector count, numChannels) channels of the buffer
    through their detectors, one detector per channel in order, and returns the largest true peak
    over those channels and the first numSamples samples (never beyond the buffer; 0 without
    detectors). Updates the detectors' histories, so consecutive blocks scan as one stream.
    Audio thread; never allocates. */
float truePeakScan (std::vector<TruePeakDetector>& detectors, const juce::AudioBuffer<float>& buffer, int numChannels,
                    int numSamples) noexcept;

/** What the meters read from a block (BlockPeak): the largest magnitude over the first
    numChannels channels and numSamples samples (never beyond the buffer; 0 for none), and whether
    truePeakScan over the same channels and samples would return clipLevel (linear) or more,
    with the detectors' histories updated alike (quiet stretches are not filtered; see
    TruePeakDetector::reaches). Defined with the processor, which runs it on the input and the
    output of every block. Audio thread; never allocates. */
BlockPeak scanBlockPeak (std::vector<TruePeakDetector>& detectors, const juce::AudioBuffer<float>& buffer,
                         int numChannels, int numSamples, float clipLevel) noexcept;
} // namespace vx9

/** The VX-9 plug-in: an adaptive stereo compressor. Owns the parameters, the compressor core,
    the meters and level history the editor draws, and the learned state. */
class VX9AudioProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    VX9AudioProcessor();
    ~VX9AudioProcessor() override;

    /** The sixteen parameters, in host order; "Detail" names its values by the shared source. */
    static juce::AudioProcessorValueTreeState::ParameterLayout
        createParameterLayout (std::shared_ptr<std::atomic<int>> currentSourceIndex);

    //==============================================================================
    const juce::String getName() const override { return "VX-9"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    /** The editor (ui/PluginEditor.h). Defined with the plug-in's entry points in
        ui/PluginEntry.cpp, the one place that joins the processor to the editor above it. */
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The compressor settings of the current parameter values with a learned profile. Any thread. */
    vx9::CompressorSettings currentSettings (const vx9::LoudnessProfile& profile) const;

    /** The current source choice, shared with the "Detail" texts. */
    std::shared_ptr<std::atomic<int>> currentSourceIndex;
    /** Parameters and the state tree. */
    juce::AudioProcessorValueTreeState parameters;
    /** Guards the state tree; every reader or writer outside the audio thread takes it. The
        processor's own code takes it through a StateScope. */
    juce::CriticalSection stateLock;

    /** Holds stateLock for a group of state reads and writes. Parameter values written inside
        (setParam, writeWithBaseline, a state replace) change at once, for readers of the
        parameters and of the state alike, but the parameter listeners (the host, the audio
        thread's raw values, editor attachments) hear of them only after the outermost scope has
        released the lock. A host that takes a lock of its own in its parameter callback while
        another of its threads saves the state can thus never deadlock with the plug-in. */
    class StateScope
    {
    public:
        explicit StateScope (const VX9AudioProcessor& processor);
        ~StateScope();

    private:
        const VX9AudioProcessor& owner;
        JUCE_DECLARE_NON_COPYABLE (StateScope)
    };

    /** A parameter's present value in its own units, read from the parameter itself (the raw
        values the audio thread reads follow once the listeners have been told). Message
        thread and host threads. */
    float plainValue (const juce::ParameterID& id) const;

    /** Hands a profile to the audio thread, which takes it at the start of a block without
        waiting. Any thread but the audio thread. */
    void publishProfile (const vx9::LoudnessProfile& profile) { profileHandoff.publish (profile); }
    /** The learned profile on its way to the audio thread; see publishProfile. */
    const vx9::ProfileHandoff& profile() const noexcept { return profileHandoff; }

    /** The character Learn chose (OPTO, FET or VCA; AUTO while none is known); what Character
        "AUTO" stands for. */
    std::atomic<int> autoCharacter { vx9::kCharacterVca };

    /** The meters and level history the editor draws: the audio thread writes them, the editor
        takes the peaks and reads the history. */
    vx9::ProcessorMeters& meters() noexcept { return processorMeters; }
    const vx9::ProcessorMeters& meters() const noexcept { return processorMeters; }

    /** The Learn run: LEARN's request, the run's flags and progress, its capture and analyzer. */
    vx9::LearnRun learnRun;

    /** Measures the drive EQ table of the last Learn run in the background; constructed idle,
        stopped by the destructor after the timer. */
    vx9::DriveEqWorker driveEqWorker;
    /** A drive EQ job was started and its result not yet collected. */
    std::atomic<bool> driveEqPending { false };
    /** The learn identifier of that job. */
    std::atomic<int> pendingLearnId { 0 };

    /** Sample rate of the last preparation (44100 before the first). */
    std::atomic<double> currentSampleRate { 44100.0 };

    /** The compressor; owned by the audio thread once prepared. */
    vx9::CompressorCore core;

    /** True-peak detectors of the input and the output clip tests, one per output channel (at
        least one); rebuilt with empty histories by every full prepareToPlay, then owned by the
        audio thread. */
    std::vector<vx9::TruePeakDetector> inputPeakDetectors, outputPeakDetectors;

    //==============================================================================
    // Persisted state.

    /** Repairs a copy of newState (repairStateTree) and puts it in place as the live state
        without recording an undo step; then re-reads the automatic character and the learned
        profile. fromHost: a host load (sets stateReplaced and takes the saved format version).
        Takes stateLock. */
    void replaceStateAsNonUser (const juce::ValueTree& newState, bool fromHost);

    /** Format version of the state: the loaded one after a host load, written back on save. */
    int stateVersion = 1;
    /** Counts host state loads (incremented under stateLock). */
    std::atomic<int> loadEpoch { 0 };
    /** A host load happened since the timer last looked. */
    std::atomic<bool> stateReplaced { false };

    //==============================================================================
    // Baselines and TARGET (message thread).

    /** A value copy of the learned part of the state. */
    struct StateSnapshot
    {
        bool valid = false;
        bool hasTarget = false;
        int appliedCharacter = vx9::kCharacterAuto;
        int character = vx9::kCharacterVca;
        vx9::LearnMeasurements measurements;
        float targetDb = 0.0f;
        int generation = 0;
        int learnId = 0;
    };

    /** What the target rule needs for one source, nuance, character and learn generation,
        including the threshold model of the measurements and the learn result, so that a drag
        step does not run the detector over the trace again. */
    struct TargetBase
    {
        bool valid = false;
        int source = vx9::kSourceUniversal, nuance = 0, character = vx9::kCharacterAuto;
        int generation = 0;
        vx9::LearnMeasurements measurements;
        vx9::LearnResult result;
        vx9::SourceProfile profile;
        std::optional<vx9::ThresholdModel> model;
        float maxTarget = 1.0f;
    };

    /** Writes a parameter in its own units as an automatic change the host sees (one gesture). */
    void setParam (const juce::ParameterID& id, float value);
    /** Writes a control that has a baseline, and the baseline; with keepUserEdits a control the
        user moved keeps its normalised offset (continuous) or its choice (discrete). */
    void writeWithBaseline (const juce::ParameterID& id, float value, bool keepUserEdits);
    StateSnapshot snapshotState() const;
    TargetBase* ensureTargetBase (int source, int nuance, const StateSnapshot& snapshot, int character);
    /** Moves TARGET (dB); false when nothing was applied. */
    bool setTarget (float targetDb);
    void refreshTargetView();
    /** OPTO, FET or VCA: the Character parameter, or for AUTO autoCharacter, else VCA. */
    int effectiveCharacter() const;

    /** The TARGET view the editor draws, published by refreshTargetView. Any thread. */
    vx9::TargetView::Reading targetView() const noexcept { return publishedTargetView.read(); }

    //==============================================================================
    // Undo and redo (message thread).

    vx9::UndoSnapshot makeSnapshot();
    void beginUserGesture();
    void commitUndoCandidate();
    void endUserGesture();
    /** Closes every open gesture (an editor going away). */
    void abandonUserGestures();
    bool canUndo();
    bool canRedo();
    bool undo();
    bool redo();

    vx9::UndoHistory undoHistory { loadEpoch };
    /** Open user gestures. */
    int gestureDepth = 0;

    //==============================================================================
    // Learn completion (message thread).

    void finishLearn();
    void applyLearnResult (const vx9::LearnResult& result, bool keepUserEdits, int autoChoice);

    vx9::LearnMeasurements learnedMeasurements;
    vx9::LearnResult lastLearnResult;

    /** Starts a Learn run: stops a pending drive EQ job, notes the load epoch, then starts
        learnRun (the analyzer and the progress restart, the audio thread is asked to capture).
        The timer calls it when LEARN is pressed. Message thread. */
    void startLearnRun();

    /** One housekeeping tick (every 40 ms on the message thread). Public for offline hosts. */
    void timerCallback() override;

private:
    friend struct LearnCompletion;

    /** The makeup curves of OPTO, FET and VCA for a result on the learned measurements, the
        level histogram and the mono capture. */
    void computeMakeupProfile (const vx9::LearnResult& result, const std::vector<float>& mono, double sampleRate,
                               std::array<vx9::MakeupCurve, 3>& out) const;
    /** The level histogram of the last Learn's measurements. */
    vx9::LevelHistogram learnedHistogram;
    /** The load epoch a Learn run started in; a host load since then discards the run. */
    int learnRunEpoch = 0;

    /** A copy of the state tree as it is saved: every parameter at its present value, including
        values whose listeners have not been told yet. Takes stateLock. Any thread but the audio
        thread. */
    juce::ValueTree copyStateForSave();
    /** getTailLengthSeconds: twice the latency of the last full preparation, 0 before it. */
    std::atomic<double> tailLengthSeconds { 0.0 };
    /** Counts completed Learns and whole-state replacements; keys the target base cache. */
    std::atomic<int> learnGeneration { 0 };
    /** The last stored trace text decoded (snapshots under stateLock). */
    mutable vx9::TraceTextCache traceCache;
    void writeTargetState (float targetDb);
    /** autoCharacter from the character baseline. */
    void syncAutoCharacter();
    bool restoreSnapshot (const vx9::UndoSnapshot& snapshot, int epoch);
    /** Tells the host that the saved state changed outside the parameters (learned data, the
        drive EQ table), so that it marks the project modified. Never with stateLock held. */
    void notifyHostOfStateChange();

    /** A parameter written inside a StateScope whose listeners are still to be told; gesture:
        the change is an automatic edit that the host sees as one gesture. */
    struct UnsentChange
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        bool gesture = false;
    };
    /** Sets a parameter (normalised value) inside the current StateScope and notes it for the
        listeners; with onlyIfChanged only when its value moved. */
    void writeParameterInScope (juce::AudioProcessorParameter& parameter, float normalisedValue, bool gesture,
                                bool onlyIfChanged = false);
    /** Leaves a StateScope: the outermost one releases stateLock, then tells the listeners of
        every change written inside. */
    void leaveStateScope() const;
    /** Both guarded by stateLock. */
    mutable std::vector<UnsentChange> unsentChanges;
    mutable int stateScopeDepth = 0;

    /** Re-decides learned settings after a Source or Detail change (timer, state lock held). */
    void reconcileSource();
    /** Takes a finished drive EQ table into the state and the matching undo steps (timer). */
    void collectDriveEqTable();
    /** One undo (from the undo stack to the redo stack) or redo (the other way). */
    bool stepHistory (std::deque<vx9::UndoSnapshot>& from, std::deque<vx9::UndoSnapshot>& to);

    vx9::ProcessorMeters processorMeters;
    vx9::ProfileHandoff profileHandoff;
    vx9::TargetView publishedTargetView;
    /** The target base of the last refresh (message thread). */
    TargetBase targetBase;

    VX9ShutdownGuard shutdownGuard;

    /** Raw parameter values by position, read lock-free on the audio thread. */
    std::array<std::atomic<float>*, vx9::kNumParams> rawValues {};
    /** A parameter's raw value in its own units. Any thread; never blocks. */
    float raw (vx9::Param param) const noexcept { return rawValues[(size_t) param]->load(); }
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    double preparedRate = 0.0;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX9AudioProcessor)
};
