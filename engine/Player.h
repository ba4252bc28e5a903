#pragma once

#include <utility>

#include "dsp/Delay.h"
#include "dsp/ModLadderFilter.h"
#include "dsp/PlateReverb.h"
#include "dsp/RoomReverb.h"
#include "dsp/SafetyLimiter.h"
#include "engine/Arpeggiator.h"
#include "engine/FixedLengthEnvelope.h"
#include "engine/FreeTimeEnvelope.h"
#include "engine/ListBuffers.h"
#include "engine/ModulationRouting.h"
#include "engine/NoteBase.h"
#include "model/InsertKinds.h"
#include "model/NotePosition.h"
#include "engine/Parameters.h"
#include "engine/SampleCache.h"
#include "engine/StandardNote.h"
#include "engine/StepReaders.h"
#include "engine/StepRecords.h"
#include "engine/StretchNote.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vxm
{
class Controller;
class ListStateBase;
class SampleListState;
class AmplitudeListState;
class EffectListState;
class FilterListState;
class PitchListState;
class ModulationState;

/** The playback engine: mirrors the five step lists into plain step records,
    advances them by their follow rules when a step fires, and owns the voices,
    the send effects, the global filter and the limiter.

    Wherever five lists stand together the engine's order is Sample, Amplitude,
    Effect, Filter, Pitch.

    Threads: construction, prepare, resetPlayback, the change callback and the
    queries run on the message thread; setBpm, setPpqPosition and process on the
    audio thread. They share, without a lock: the list positions, stepTriggered,
    listsReady, the limiter's flag, resetRequest, the step lists' hand-over (see
    ListBuffers) and the note-position snapshot.
*/
class Player : public juce::ChangeListener,
               private SampleCache::Holder
{
public:
    enum List
    {
        sampleList = 0,
        amplitudeList,
        effectList,
        filterList,
        pitchList,
        numLists
    };

    static constexpr int voicesPerPool = 32;

    explicit Player (Controller* controller);
    ~Player() override;

    /** While no block runs: takes the rate, returns every voice to its pool and
        rebuilds every list. Called from another thread than the message thread
        (a host without an editor), it leaves the list rebuild to the message thread. */
    void prepare (int blockSize, double sampleRate);

    /** Every list starts anew, by its list rule, from the next block on. */
    void resetPlayback() noexcept;

    void setBpm (double newBpm) noexcept { bpm = newBpm; }
    void setPpqPosition (double newPpqPosition) noexcept { ppqPosition = newPpqPosition; }

    /** Renders one block into the (cleared, stereo) buffer: sample by sample
        the LFOs, the MIDI at that sample, the step clock and the steps it
        fires, the voices, the global filter, the delay send, the master gain
        and the limiter; after the pass the reverb and plate returns. A block
        longer than the prepared size is rendered in pieces of that size, each
        with its own MIDI. Every sample it leaves in the buffer is finite.
        Audio thread; allocates, locks and throws nothing. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                  juce::int64 samplePosition, bool playing);

    /** The pointers to every plug-in parameter, filled by the parameter layout. */
    Parameters& getParameters() noexcept { return parameters; }

    //==============================================================================
    // Queries from the message thread

    bool isPlaying() const noexcept { return voicesSounding.load(); }

    /** Whether the host's transport ran in the last block. */
    bool isTransportRunning() const noexcept { return transportRunning.load (std::memory_order_relaxed); }

    /** The row each list is on, -1 while it has not started. */
    int getCurrentSampleIndex() const noexcept { return positions[sampleList].load(); }
    int getCurrentAmplitudeIndex() const noexcept { return positions[amplitudeList].load(); }
    int getCurrentEffectIndex() const noexcept { return positions[effectList].load(); }
    int getCurrentFilterIndex() const noexcept { return positions[filterList].load(); }
    int getCurrentPitchIndex() const noexcept { return positions[pitchList].load(); }

    double getTickLengthSamples() const noexcept { return tickLength.load(); }

    bool getAndClearLimiting() noexcept { return limiter.getAndClearLimiting(); }

    /** The voices that sounded at the end of the last block, in start order. */
    std::vector<NotePosition> getNotePositions();

    /** LFO 1 to 5 (index 0 to 4) as it stood at the end of the last block,
        -1 ... 1; 0 for any other index. The LFO page draws from this, since
        the LFO objects themselves belong to the audio thread. */
    double getLfoOutput (int index) const noexcept;

    /** Set when a step fires; the editor exchanges it with false to flash the list indicators. */
    std::atomic<bool> stepTriggered { false };

    //==============================================================================
    /** Rebuilds the list whose state broadcast. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // The follow-rule advance (audio thread)

    /** Moves one list on by one step: a previewed row (forcedIndex 0 or more)
        wins, a list that has not started begins by its list rule, otherwise
        the rule of the row it is on decides. Whatever the rules and targets,
        the position afterwards names a row of the list: a target that names
        no row, or a position left beyond the end of a list that lost rows,
        restarts the list by its list rule, and the first row stands in for a
        list rule that itself names no row. An empty list is left as it is. */
    template <typename Record>
    static void advanceList (const std::vector<Record>& records, std::atomic<int>& position, int& repeatCounter,
                             const ListRule& listRule, int forcedIndex, juce::Random& random) noexcept;

    /** The five lists move on for a step that fires, each only when it has
        records, with its preview slot as the forced index. */
    void advanceLists() noexcept;

    /** A note-on sends back to their start every list whose list rule is not 0 ("next"). */
    void restartListsForNoteOn() noexcept;

    /** A list's current records; null until its first rebuild has been taken. */
    const ListBuffers<SampleStep>& getSampleSteps() const noexcept { return sampleSteps; }

    /** For the audio thread between blocks: calls `read` with the sample and
        filter lists marked as read, as a block marks them, so the message
        thread neither switches nor empties them meanwhile. Outside a block
        and outside this call the audio thread reads no list. */
    template <typename Read>
    void readListsBetweenBlocks (Read&& read) noexcept
    {
        sampleSteps.beginReading();
        filterSteps.beginReading();
        read (std::as_const (sampleSteps), std::as_const (filterSteps));
        filterSteps.finishReading();
        sampleSteps.finishReading();
    }
    const ListBuffers<AmplitudeStep>& getAmplitudeSteps() const noexcept { return amplitudeSteps; }
    const ListBuffers<EffectStep>& getEffectSteps() const noexcept { return effectSteps; }
    const ListBuffers<FilterStep>& getFilterSteps() const noexcept { return filterSteps; }
    const ListBuffers<PitchStep>& getPitchSteps() const noexcept { return pitchSteps; }

    /** Free voices of each kind (message thread, while no block runs). */
    int getNumFreeStandardVoices() const noexcept { return (int) standardFree.size(); }
    int getNumFreeStretchVoices() const noexcept { return (int) stretchFree.size(); }

    /** The modulation matrix as the audio thread reads it. */
    const ModulationRouting& getRouting() const noexcept { return routing; }

    /** For repeatable Random arpeggios in tests. */
    void setArpeggiatorSeed (juce::int64 seed) noexcept { arpeggiator.setRandomSeed (seed); }

    /** For repeatable Random follow rules in tests. */
    void setFollowSeed (juce::int64 seed) noexcept { followRandom.setSeed (seed); }

private:
    void registerWithModel();
    void rebuildAllLists();
    /** Refills the routing table; per-step routes follow their rows' current positions. */
    void rebuildModulation();

    template <typename Record, typename Reader>
    void rebuildList (ListBuffers<Record>& buffers, ListStateBase& list, const Reader& reader);

    /** Keeps the ids the sample list names now, and asks the cache to sweep
        when an id the list named before is gone from it. */
    void noteListedSamples (const std::vector<SampleStep>& steps);

    /** The superseded copy of the sample list is emptied once the audio
        thread has left it, or once the rebuilt list was switched to here
        while no block ran; true while a rebuilt list waits to be taken or a
        voice still sounds a sample the list no longer names. */
    bool releaseSupersededSamples() override;

    /** Gives every voice its own insert of each kind the steps name that the
        voices do not hold yet; before the steps are published, so the audio
        thread never meets a kind without its inserts. Allocates. */
    void makeInsertsFor (const std::vector<SampleStep>& steps);

    template <typename Record>
    static void swapIfPending (ListBuffers<Record>& buffers) noexcept;

    /** Block start: the reset request, then the lists rebuilt since the last block. */
    void takePendingLists() noexcept;
    /** Block end: the lists are no longer read until the next block start. */
    void finishListReads() noexcept;

    /** Renders a block of at most the prepared size; the MIDI events from
        `firstEvent` up to `endEvent` are stamped relative to `eventOffset`. */
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBufferIterator firstEvent,
                      juce::MidiBufferIterator endEvent, int eventOffset, juce::int64 samplePosition,
                      bool playing) noexcept;

    /** What a block reads once of the host's parameters (hosts change them
        between blocks), and which LFOs a route feeds at every sample. */
    struct BlockSettings
    {
        double tick = 0.0; // samples per 1/64 note
        bool routingPresent = false;
        bool autoAdvance = true;
        int arpMode = 0;
        int arpOctaves = 0;
        int filterType = 0;
        double filterEnvAmount = 0.0;
        double delaySendLevel = 0.0; // 0 ... 1
        bool delaySync = false;
        float masterGain = 1.0f; // linear
        bool safetyLimit = true;
        std::array<bool, 5> lfoModulated {};
    };

    /** The block's MIDI: the next event to take and where the events end, stamped relative to `offset`. */
    struct BlockEvents
    {
        juce::MidiBufferIterator next, end;
        int offset = 0;
    };

    /** The tick length from the host's tempo and the timing choice, published for the editor. */
    double startBlockClock() noexcept;

    /** The parameter ramps and the wheels: from the previous block's targets to this block's over n samples. */
    void startBlockRamps (int n) noexcept;

    /** The send reverb, the plate and the delay's ping-pong take the block's settings. */
    void setSendsForBlock() noexcept;

    void readBlockParameters (BlockSettings& block) const noexcept;

    /** The LFOs take their parameters; notes which ones a route moves at every sample. */
    void startBlockLfos (BlockSettings& block) noexcept;

    /** Sample `i` of a block that can sound: its LFOs, its MIDI events (the
        voices catch up first), the wheels, the step clock and the controls the
        voices and the mix read. */
    void runSample (int i, juce::int64 now, bool playing, const BlockSettings& block, BlockEvents& events,
                    bool& noteOnSeen) noexcept;

    /** A channel message at the current sample: keys, wheels, all notes off. */
    void handleMidiMessage (const juce::MidiMessage& message, int arpMode, bool& noteOnSeen) noexcept;

    /** The step clock at one sample: fires a step on a served note-on or on the
        tick grid, advancing the lists and starting the step's note. */
    void runStepClock (juce::int64 now, double tick, bool autoAdvance, bool& noteOnSeen, int arpMode,
                       int arpOctaves, bool routingPresent) noexcept;

    /** What a quiet block needs to know of the block it stands for. */
    struct QuietBlock
    {
        int length = 0;
        juce::int64 samplePosition = 0;
        bool playing = false;
        bool hasEvents = false;
        bool autoAdvance = false;
        bool lfoModulated = false;
        int filterType = 0;
        bool safetyLimit = true;
        bool routingPresent = false;
    };

    /** Whether nothing can sound in this block: no event, no voice, no step due,
        and every tail (ladder, delay, reverb, plate, limiter) at rest. */
    bool isQuiet (const QuietBlock& block) const noexcept;

    /** Stands for running a quiet block sample by sample: silence out, and the
        clock, LFOs, filter envelope and effects moved on to where that run
        would leave them. */
    void skipQuietBlock (juce::AudioBuffer<float>& buffer, int n, bool safetyLimit) noexcept;

    /** The send delay's feedback and time at sample `i`, free or synced to the
        tick, kept for the mix. */
    void delaySettingsForSample (int i, double tick, bool delaySync, bool routingPresent) noexcept;

    /** What the voices and the mix read at sample `i` once its events have
        run: the routes, the filter offset, the global filter and the sends. */
    void controlsForSample (int i, int filterType, double filterEnvAmount, double delaySendLevel,
                            bool routingPresent) noexcept;

    /** The active voices render the samples of this block from where they
        stopped up to `end` (a note event at `end` is about to change them), each
        through its insert, into the voices' sum. Samples at which the lists
        were not ready play no voice. */
    void renderVoicesUpTo (int end) noexcept;

    /** The voices over `length` samples from `at` into their sum, holding every
        voice's output until the filter and phaser inserts have run in pairs;
        sounds exactly like rendering them one by one. */
    void renderVoicesPairingInserts (int at, int length, const NoteBase::ModulationRun& modulation) noexcept;

    // The stages of one piece of renderVoicesPairingInserts, in order. Voice
    // `v`'s piece lives in heldLeftOf (v) and heldRightOf (v) meanwhile.
    void readHeldPieces (int piece, const NoteBase::ModulationRun& modulation) noexcept;
    void finishHeldFilterRuns() noexcept;
    void processHeldInserts (int at, int piece) noexcept;
    void sumHeldPieces (int at, int piece) noexcept;
    float* heldLeftOf (size_t voice) noexcept;
    float* heldRightOf (size_t voice) noexcept;

    /** An insert type's modulation from sample `at` of the block (none's zeros
        for a type out of range). */
    const float* insertModulationFrom (int type, int at) const noexcept;

    /** After the voices: the global filter, the send delay, the gain and the
        limiter at each sample of the block, and the reverb and plate sends. */
    void mixBlock (juce::AudioBuffer<float>& buffer, int filterType, float masterGain, bool safetyLimit) noexcept;

    /** The ladder on the voices' sum at sample `i`, with the settings worked out for it. */
    void applyGlobalFilter (float& sumLeft, float& sumRight, int filterType, int i) noexcept;

    /** After the block: the send reverb and the plate, their returns added to it. */
    void addSendReturns (juce::AudioBuffer<float>& buffer, int n) noexcept;

    /** Publishes the sounding voices for getNotePositions and isPlaying. */
    void publishNotePositions() noexcept;
    /** Publishes each LFO's output for getLfoOutput. */
    void publishLfoOutputs() noexcept;

    /** Where a list begins by its list rule; may name no row. */
    static int startPosition (const ListRule& listRule, juce::Random& random) noexcept;

    //==============================================================================
    // The audio loop (audio thread)

    /** Applies one LFO's parameters plus their modulation to it. */
    void updateLfo (int index, bool routingPresent) noexcept;

    /** Brings an LFO that no route reads in this block, and that therefore
        moves on a block at a time, up to sample `i` of the block. */
    void catchUpLfo (int index, int i) noexcept;

    /** The routing's sum for one slot at a row index (0 without a table). */
    double getModulation (int rowIndex, bool routingPresent, int slot) const noexcept;

    /** The routing's sum for one slot at a list's current row. */
    double modulationAt (List list, bool routingPresent, int slot) const noexcept;

    /** What the current rows of the five lists are, when every position names a row. */
    struct CurrentRows
    {
        const SampleStep* sample = nullptr;
        const AmplitudeStep* amplitude = nullptr;
        const EffectStep* effect = nullptr;
        const FilterStep* filter = nullptr;
        const PitchStep* pitch = nullptr;
    };

    bool getCurrentRows (CurrentRows& rows) const noexcept;

    /** A step fires: takes a voice of the step's kind while at least two are
        free, sets it up, releases the previous voice and starts the new one. */
    void triggerStep (juce::int64 triggerPosition, bool routingPresent) noexcept;

    /** Configures a voice from the five current rows, and sets the step's
        length, sends and global filter envelope. */
    void setupNote (NoteBase& voice, const CurrentRows& rows, juce::int64 triggerPosition,
                    bool routingPresent) noexcept;

    /** Where the voice reads: its position, direction and play window within
        the region [start, end), and the loop start. The sample's frames play at
        `sourceRate`. */
    void placeReadWindow (NoteBase& voice, const SampleStep& step, juce::int64 start, juce::int64 end,
                          juce::int64 offset, int loopLength, juce::int64 triggerPosition, double sourceRate) noexcept;

    /** The step's length in ticks (or its Free countdown); returns it in samples. */
    double startStepTiming (const SampleStep& step, double freeTimeModulation) noexcept;

    /** The voice's three envelopes from the current rows, and the global
        filter's envelope where it follows one of them. */
    void applyEnvelopes (NoteBase& voice, const CurrentRows& rows, int envelopeLength, bool routingPresent) noexcept;

    /** The voice's own insert of the step's kind, configured and started from
        silence; before the first prepare a voice has none to offer. */
    static void startInsert (NoteBase& voice, const SampleStep& step) noexcept;

    /** Every active voice releases (the last key went up, or all notes off). */
    void releaseAllVoices() noexcept;

    /** Voices whose amplitude envelope has finished go back to their pools. */
    void returnFinishedVoices() noexcept;

    //==============================================================================
    Parameters parameters;

    double sampleRate = 44100.0;

    // The insert kinds every voice holds one of, a bit per type; written where
    // the lists are rebuilt.
    std::uint32_t insertKindsMade = 0;
    double bpm = 120.0;
    double ppqPosition = 0.0;
    /** Samples per 1/64 note, timing factor included; set by the audio thread,
        read by the message thread to size the sample editor's step. */
    std::atomic<double> tickLength { 0.0 };
    int currentNote = 0;

    /** Row of each list, -1 while not started; written by the audio thread only. */
    std::array<std::atomic<int>, numLists> positions;

    int ticksLeft = 0;

    /** Samples the tick grid still waits after a served note-on; counted down
        every sample across blocks, so the rhythm does not depend on the host's
        buffer size. */
    int holdOff = 0;

    /** The keys held down, ascending. A fixed array rather than a
        juce::SortedSet, whose removals give memory back on the audio thread. */
    struct HeldNotes
    {
        void add (int note) noexcept;
        void remove (int note) noexcept;
        void clear() noexcept { count = 0; }
        bool isEmpty() const noexcept { return count == 0; }
        int size() const noexcept { return count; }
        int highest() const noexcept { return count > 0 ? notes[(size_t) count - 1] : 0; }
        const int* data() const noexcept { return notes.data(); }

    private:
        std::array<int, 128> notes {};
        int count = 0;
    };

    HeldNotes heldNotes;
    std::atomic<bool> listsReady { false };
    bool keysReleased = false;
    bool freeStep = false;
    int freeCountdown = 0;
    Arpeggiator arpeggiator;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    double velocity = 1.0;

    // Send levels of the current step, 0 to 1.
    double stepDelaySend = 0.0;
    double stepReverbSend = 0.0;
    double stepPlateSend = 0.0;

    // The targets of the previous block's ramps, where this block's ramps start.
    float filterOffsetStart = 0.0f;
    float delayTimeStart = 1000.0f;
    float delayFeedbackStart = 0.0f;
    float cutoffStart = 0.0f;
    float resonanceStart = 0.0f;
    float driveStart = 0.0f;
    float pitchWheelStart = 0.0f;
    float modWheelStart = 0.0f;

    /** The block's glides from the last block's targets to this one's, one step a sample. */
    struct BlockRamps
    {
        juce::LinearSmoothedValue<float> filterOffset, delayTime, delayFeedback, cutoff, resonance, drive,
            limiterHold, limiterRelease, pitchWheel, modWheel;
    };

    BlockRamps ramps;

    /** The follow rules' one generator, shared by the five lists in list order. */
    juce::Random followRandom;
    /** Steps still to repeat on a repeat row, one count per list; -1 when none runs. */
    std::array<int, numLists> repeatCounters;

    ListBuffers<SampleStep> sampleSteps { 500 };
    ListBuffers<AmplitudeStep> amplitudeSteps;
    ListBuffers<EffectStep> effectSteps;
    ListBuffers<FilterStep> filterSteps;
    ListBuffers<PitchStep> pitchSteps;

    /** Raised by resetPlayback, taken at the next block start. */
    std::atomic<bool> resetRequest { false };

    /** The modulation matrix, double-buffered like the lists. Its sources are
        the LFOs and macros in `parameters`, `velocity`, `modWheel` and `pitchBend`. */
    ModulationRouting routing;

    juce::SharedResourcePointer<SampleCache> sampleCache;
    /** The sample ids of the latest sample list, sorted: the audio the
        document needs. Message thread. */
    std::vector<juce::int64> listedSampleIds;
    Controller* controller = nullptr;

    RoomReverb sendReverb;
    RoomReverb::Parameters sendReverbParameters;
    PlateReverb plate;
    SafetyLimiter limiter;
    float limiterHoldStart = 0.01f;    // seconds
    float limiterReleaseStart = 0.01f; // seconds
    Delay delay;
    juce::AudioBuffer<float> reverbSendBuffer, plateSendBuffer;
    ModLadderFilter<float> ladder;
    int lastFilterType = 0;

    /** A send effect or the ladder whose tail has fallen below -120 dB while
        nothing reaches it is cleared and skips its work until something does:
        silence costs nothing. `blocksToNextCheck` spaces out the look through
        its memory while its output is quiet but its lines might not be. */
    struct TailGate
    {
        bool asleep = false;
        int blocksToNextCheck = 0;
        float lastPeak = std::numeric_limits<float>::max(); // the send reverb's line peak at the last look
    };

    TailGate reverbTail, plateTail, ladderTail;

    std::vector<std::unique_ptr<StandardNote>> standardPool;
    std::vector<std::unique_ptr<StretchNote>> stretchPool;
    std::vector<StandardNote*> standardFree;
    std::vector<StretchNote*> stretchFree;
    std::vector<NoteBase*> activeVoices; // in start order; the last is the newest

    /** What the clock and event stage works out for each sample of a block, for
        the voices (which render a run at a time between note events) and for
        the mix behind them. Sized by prepare. */
    struct SampleControls
    {
        void setSize (int blockSize);

        std::vector<char> listsReady;
        std::vector<double> pitch, pan, filterOffset, cutoff, resonance;
        std::array<std::vector<float>, numInsertTypes> insertModulation; // by insert type; none stays 0
        std::vector<float> delayFeedback;
        std::vector<int> delaySamples;
        std::vector<float> delayAmount, reverbAmount, plateAmount;
        std::vector<float> ladderCutoffHz, ladderResonance, ladderDrive;
        std::vector<float> voicesLeft, voicesRight; // the sum of the voices
        std::vector<float> voiceLeft, voiceRight;   // one voice's run

        // Every sounding voice's piece of a run, each its own left and right
        // slot of heldPieceLength: held until the voices' filter and phaser
        // inserts have run two at a time, then summed in start order.
        static constexpr int heldPieceLength = 256;
        std::vector<float> heldVoices;

        // Each of those voices' filtered runs, parked until a second voice with
        // the same filter response can be filtered alongside.
        std::vector<NoteBase::HeldFilterRuns> heldFilterRuns;
    };

    SampleControls controls;
    // LFOs that a route reads, or whose own settings a route moves, step every
    // sample; the others are only heard on the LFO page and catch up when
    // re-phased or at the block's end.
    std::array<bool, 5> lfoPerSample {};
    std::array<int, 5> lfoCaughtUpTo {}; // sample of the block an LFO that waits has reached

    /** The send delay's last time setting and the samples it came to. */
    struct DelayTime
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        bool synced = false;
        double tick = 0.0;
        int samples = 0;
    };

    DelayTime lastDelayTime;

    int voicesRenderedTo = 0; // samples of the current block the voices have rendered
    int sampleInBlock = 0;    // the sample the clock and event stage is at

    bool useFixedLengthFilterEnv = true;
    FixedLength::Envelope fixedLengthFilterEnv;
    FreeTime::Envelope freeTimeFilterEnv;

    // The model wrappers listened to, taken from the Controller.
    SampleListState& sampleState;
    AmplitudeListState& amplitudeState;
    EffectListState& effectState;
    FilterListState& filterState;
    ModulationState& modulationState;
    PitchListState& pitchState;

    //==============================================================================
    // The sounding voices, handed to the message thread through three snapshots:
    // the audio thread fills its own and swaps it with the middle one; the
    // message thread swaps the middle one for its own when a fresher one waits.
    struct NoteSnapshot
    {
        std::array<NotePosition, 2 * voicesPerPool> notes;
        int numNotes = 0;
    };

    static constexpr int snapshotIndexMask = 3, snapshotFreshBit = 4;

    std::array<NoteSnapshot, 3> noteSnapshots;
    int writingSnapshot = 0;                  // audio thread
    std::atomic<int> waitingSnapshot { 1 };   // index, plus snapshotFreshBit when not yet read
    int readingSnapshot = 2;                  // message thread
    std::atomic<bool> voicesSounding { false };
    std::atomic<bool> transportRunning { false }; // the host's, as the last block saw it

    // Each LFO's output at the end of the last block: written by the audio
    // thread, read by the LFO page on the message thread.
    std::array<std::atomic<double>, 5> lfoOutputs {};

    JUCE_DECLARE_WEAK_REFERENCEABLE (Player)
    JUCE_DECLARE_NON_COPYABLE (Player)
};

//==============================================================================
template <typename Record>
void Player::advanceList (const std::vector<Record>& records, std::atomic<int>& position, int& repeatCounter,
                          const ListRule& listRule, int forcedIndex, juce::Random& random) noexcept
{
    const int n = (int) records.size();

    if (n == 0)
        return;

    int next = position.load();

    if (forcedIndex >= 0)
    {
        next = forcedIndex;
    }
    else
    {
        // A list that lost rows since its last step starts over rather than read past its end.
        if (! juce::isPositiveAndBelow (next, n))
            next = -1;

        if (next == -1)
        {
            next = startPosition (listRule, random);
        }
        else
        {
            const auto& rule = records[(size_t) next].rule;

            switch (rule.type)
            {
                case 1:
                    next = next - 1 == -1 ? n - 1 : next - 1;
                    break;
                case 2:
                    next = rule.jumpIndex;
                    break;
                case 3:
                {
                    const int span = rule.rangeEnd - rule.rangeStart;
                    next = span > 0 ? rule.rangeStart + random.nextInt (span + 1) : rule.rangeStart;
                    break;
                }
                case 4:
                    // A rebuilt rule always holds a choice; none at all reads as the first row.
                    next = rule.choices.empty() ? 0 : rule.choices[(size_t) random.nextInt ((int) rule.choices.size())];
                    break;
                case 5:
                {
                    bool moveOn = false;

                    if (repeatCounter == -1)
                    {
                        repeatCounter = rule.repeat;
                        moveOn = repeatCounter == -1;
                    }
                    else
                    {
                        --repeatCounter;
                        moveOn = repeatCounter <= 0;
                    }

                    if (moveOn)
                    {
                        repeatCounter = -1;
                        next = next + 1 == n ? 0 : next + 1;
                    }
                    break;
                }
                default:
                    next = next + 1 == n ? 0 : next + 1;
                    break;
            }
        }
    }

    if (next >= n)
        next = n - 1;

    // A target that names no row (its row was removed) restarts the list by its list rule.
    if (next < 0)
    {
        next = startPosition (listRule, random);
        next = next >= n ? n - 1 : juce::jmax (0, next);
    }

    position.store (next);
}

} // namespace vxm
