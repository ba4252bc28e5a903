// The audio thread stays real-time safe: across processBlock of a real
// processor it allocates nothing, frees nothing and takes no lock, while a busy
// document plays every list, play mode, insert, send, LFO, route and the
// arpeggiator, and the message thread edits the document, loads presets and
// host states, undoes, and adds samples that the loader thread decodes
// meanwhile.
//
// Under ThreadSanitizer the counters compile to nothing; there the same run is
// a race check of the audio, message and loader threads on one instance.

#include "tests/common/AllocationCounter.h"
#include "tests/common/BusyDocument.h"
#include "tests/common/LockCounter.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace vxmtest;
namespace busy = vxmtest::busy;

namespace
{
//==============================================================================
// The counters must see what they claim to, or a zero below proves nothing.

TEST (RealtimeSafetyCounters, SeeTheCountingThreadsAllocationsFreesAndLocksOnly)
{
    if (! AllocationCount::available || ! LockCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator and the lock calls";

    // Called through volatile pointers so the compiler cannot drop the pair.
    void* (*volatile allocate) (size_t) = std::malloc;
    void (*volatile release) (void*) = std::free;

    juce::CriticalSection section;
    std::mutex mutex;
    std::unique_ptr<std::thread> other;

    AllocationCount allocations;
    LockCount locks;

    release (allocate (64));
    { const juce::ScopedLock held (section); }
    { const std::lock_guard<std::mutex> held (mutex); }
    { const juce::ScopedTryLock held (section); }

    {
        // Starting a thread allocates here; what it does itself is not ours.
        const AllocationCount::Pause notCounted;
        const LockCount::Pause notCountedEither;
        other = std::make_unique<std::thread> ([&section, allocate, release]
        {
            release (allocate (64));
            const juce::ScopedLock held (section);
        });
        other->join();
        other.reset();
    }

    EXPECT_EQ (allocations.seen(), 1);
    EXPECT_EQ (allocations.freed(), 1);
    EXPECT_EQ (locks.seen(), 3);
}

//==============================================================================
class RealtimeSafety : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** What the audio thread found, handed to the test when it has stopped. */
struct AudioReport
{
    long allocations = 0, frees = 0, locks = 0;
    long blocks = 0, brokenBlocks = 0, audibleBlocks = 0;
    juce::int64 samples = 0;
    // Bits of what sounded at some block end, read by the test while it runs:
    std::atomic<int> playModesSeen { 0 };   // the sample step's play mode
    std::atomic<int> insertKindsSeen { 0 }; // its insert kind
    std::atomic<int> filterTypesSeen { 0 }; // the filter step's voice filter type

    static constexpr int allModes = (1 << vxmtest::busy::numPlayModes) - 1;
    static constexpr int allInserts = (1 << vxmtest::busy::numInsertKinds) - 1;
    static constexpr int allFilterTypes = 15;

    bool heardEverything() const
    {
        return (playModesSeen.load() & allModes) == allModes && (insertKindsSeen.load() & allInserts) == allInserts
               && (filterTypesSeen.load() & allFilterTypes) == allFilterTypes;
    }
};

/** The audio thread: blocks of every size up to the prepared one, flat out, with
    a player's MIDI, tempo changes and a transport that stops now and then. Only
    processBlock is counted; the harness's own work between blocks is not. */
void runAudio (VexmoreAudioProcessor& processor, busy::HostTimeline& timeline, std::atomic<bool>& stop,
               std::atomic<long>& blocksDone, AudioReport& report)
{
    AllocationCount allocations;
    LockCount locks;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random (7);
    busy::Performer performer (11);
    auto& player = processor.getPlayer();

    {
        const AllocationCount::Pause notCounted;
        buffer.setSize (2, 3 * busy::maxBlockSize);
        midi.ensureSize (8192);
    }

    while (! stop.load())
    {
        {
            const AllocationCount::Pause notCounted;
            const LockCount::Pause notCountedEither;

            // Now and then a host hands over more than it announced.
            const auto n = random.nextInt (4) == 0 ? 1 + random.nextInt (busy::maxBlockSize)
                         : random.nextInt (50) == 0 ? busy::maxBlockSize + 1 + random.nextInt (2 * busy::maxBlockSize)
                                                    : busy::maxBlockSize;
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            performer.fill (midi, timeline.getSamples(), n);

            if (random.nextInt (2000) == 0)
                timeline.setTempo (60.0 + random.nextInt (140));

            if (random.nextInt (3000) == 0)
                timeline.setPlaying (false);
            else if (random.nextInt (40) == 0)
                timeline.setPlaying (true);
        }

        processor.processBlock (buffer, midi);

        const AllocationCount::Pause notCounted;
        const LockCount::Pause notCountedEither;

        const auto n = buffer.getNumSamples();
        report.brokenBlocks += busy::allFinite (buffer, n) ? 0 : 1;
        report.audibleBlocks += buffer.getMagnitude (0, n) > 1.0e-3f ? 1 : 0;
        report.samples += n;
        timeline.advance (n);

        // What sounds at the block end. Between blocks the message thread may
        // switch and empty a list no block reads: marked as read meanwhile.
        if (player.isPlaying())
        {
            player.readListsBetweenBlocks ([&] (const auto& sampleSteps, const auto& filterSteps)
            {
                if (const auto* step = sampleSteps.recordAt (player.getCurrentSampleIndex()))
                {
                    report.playModesSeen.fetch_or (1 << juce::jlimit (0, 30, step->playMode));
                    report.insertKindsSeen.fetch_or (1 << juce::jlimit (0, 30, step->insertType));
                }

                if (const auto* step = filterSteps.recordAt (player.getCurrentFilterIndex()))
                    report.filterTypesSeen.fetch_or (1 << juce::jlimit (0, 30, step->filterType));
            });
        }

        ++report.blocks;
        blocksDone.store (report.blocks);
    }

    report.allocations = allocations.seen();
    report.frees = allocations.freed();
    report.locks = locks.seen();
}

/** The message thread's side: what an editor and a host do to a playing
    instance, one random action at a time. */
class Editing
{
public:
    Editing (VexmoreAudioProcessor& p, const ScratchFolder& f, juce::String base)
        : processor (p), controller (p.getController()), folder (f), baseText (std::move (base))
    {
        savedTexts.push_back (baseText);
    }

    void act()
    {
        const auto roll = random.nextInt (100);

        if (roll < 20)      editSampleRow();
        else if (roll < 32) editOtherRow();
        else if (roll < 40) editFollowRule();
        else if (roll < 48) addOrRemoveRows();
        else if (roll < 56) editModulation();
        else if (roll < 66) moveParameter();
        else if (roll < 70) editSelection();
        else if (roll < 73) preview();
        else if (roll < 78) loadPreset();
        else if (roll < 80) savePreset();
        else if (roll < 82) { controller.undo(); ++undos; }
        else if (roll < 84) hostStateRoundTrip();
        else if (roll < 87) addNewSample();
        else if (roll < 89) { processor.loadPresetText (baseText, random.nextBool()); ++presetLoads; }
        else                readLikeTheEditor();

        ++actions;
    }

    int actions = 0, presetLoads = 0, hostLoads = 0, undos = 0, newSamples = 0;

private:
    int pick (int count) { return count > 0 ? random.nextInt (count) : 0; }

    vxm::ListStateBase& anyList()
    {
        return controller.getListState ((vxm::Controller::ListType) pick (5));
    }

    void editSampleRow()
    {
        auto& samples = controller.getSampleListState();
        const auto row = pick (samples.getNumRows());

        switch (pick (12))
        {
            case 0:  samples.setPlayMode (row, pick (busy::numPlayModes)); break;
            case 1:  samples.setInsertType (row, pick (busy::numInsertKinds)); break;
            case 2:  samples.setLength (row, pick (9)); break;
            case 3:  samples.setLoopEnabled (row, random.nextBool()); break;
            case 4:  samples.setSpeed (row, 0.25 + random.nextDouble() * 1.5); break;
            case 5:  samples.setTune (row, pick (25) - 12); break;
            case 6:  samples.setFreeTime (row, 5.0 + pick (200)); break;
            case 7:  samples.setBpmEnabled (row, random.nextBool()); break;
            case 8:  samples.setSampleStart (row, pick (30000)); break;
            case 9:  samples.setSampleEnd (row, pick (70000) - 1); break;
            case 10: samples.setInsertDelay (row, { 1.0f + pick (500), random.nextFloat(), random.nextFloat(), random.nextBool() }); break;
            default: samples.setInsertFilter (row, { pick (3), (float) pick (141), random.nextFloat(), 10.0f * random.nextFloat() }); break;
        }
    }

    void editOtherRow()
    {
        switch (pick (8))
        {
            case 0: controller.getAmplitudeListState().setPan (pick (controller.getAmplitudeListState().getNumRows()), random.nextDouble() * 2.0 - 1.0); break;
            case 1: controller.getAmplitudeListState().setRelease (pick (controller.getAmplitudeListState().getNumRows()), random.nextDouble()); break;
            case 2: controller.getAmplitudeListState().setFixedLength (pick (controller.getAmplitudeListState().getNumRows()), random.nextBool()); break;
            case 3: controller.getPitchListState().setPitch (pick (controller.getPitchListState().getNumRows()), 36.0 + pick (48)); break;
            case 4: controller.getFilterListState().setFilterType (pick (controller.getFilterListState().getNumRows()), pick (4)); break;
            case 5: controller.getFilterListState().setCutoff (pick (controller.getFilterListState().getNumRows()), pick (141)); break;
            case 6: controller.getEffectListState().setDelaySend (pick (controller.getEffectListState().getNumRows()), pick (101)); break;
            default: controller.getEffectListState().setPlateSend (pick (controller.getEffectListState().getNumRows()), pick (101)); break;
        }
    }

    void editFollowRule()
    {
        auto& list = anyList();
        const auto row = pick (list.getNumRows() + 1) - 1; // -1 is the list's own rule
        const auto rule = pick (6);
        list.setFollowRule (row, rule);

        const auto anyId = [&] { return list.getRowId (pick (list.getNumRows())); };

        switch (rule)
        {
            case 2: list.setStepChoice (row, anyId()); break;
            case 3: list.setRandomRange (row, { anyId(), anyId() }); break;
            case 4: list.setRandomChoices (row, { anyId(), anyId(), anyId() }); break;
            case 5: list.setStepRepeat (row, 1 + pick (4)); break;
            default: break;
        }
    }

    void addOrRemoveRows()
    {
        const auto list = pick (5);
        auto& state = controller.getListState ((vxm::Controller::ListType) list);
        const auto rows = state.getNumRows();

        if (random.nextBool() && rows > 6)
        {
            switch (list)
            {
                case 0: controller.removeSampleRow (pick (rows)); break;
                case 1: controller.removeAmplitudeRow (pick (rows)); break;
                case 2: controller.removeFilterRow (pick (rows)); break;
                case 3: controller.removePitchRow (pick (rows)); break;
                default: controller.removeEffectRow (pick (rows)); break;
            }
        }
        else if (random.nextBool() && rows > 1)
        {
            state.moveRow (pick (rows), pick (rows));
        }
        else if (rows < 40)
        {
            state.duplicateRow (pick (rows), pick (rows + 1));
        }
    }

    void editModulation()
    {
        auto& modulation = controller.getModulationState();
        const auto rows = modulation.getNumDestinations();
        const auto row = pick (rows);

        switch (pick (6))
        {
            case 0: modulation.setSource (row, pick (13)); break;
            case 1: modulation.setDestination (row, 1 + pick (vxm::Modulation::lastDestination)); break;
            case 2: modulation.setDepth (row, random.nextFloat() * 2.0f - 1.0f); break;
            case 3: modulation.setRangeMax (row, random.nextFloat() * 4.0f); break;
            case 4: if (rows < 120) controller.addModulationDestination(); break;
            default: if (rows > 10) modulation.removeDestination (row); break;
        }
    }

    void moveParameter()
    {
        const auto& parameters = processor.getParameters();

        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[pick (parameters.size())]))
            if (parameter->getParameterID() != "gain")
                parameter->setValueNotifyingHost (random.nextFloat());
    }

    void editSelection()
    {
        const auto list = (vxm::Controller::ListType) pick (4);
        const auto rows = controller.getListState (list).getNumRows();
        controller.selectRow (pick (rows), list, true);
        controller.selectRow (pick (rows), list, false);

        switch (pick (5))
        {
            case 0: controller.setSelectedPlayMode (pick (busy::numPlayModes), -1); break;
            case 1: controller.setSelectedFilterCutoff (pick (141)); break;
            case 2: controller.setSelectedAmplitudeSustain (random.nextDouble()); break;
            case 3: controller.setSelectedPitchEnvAmount (random.nextDouble() - 0.5); break;
            default: controller.setLengthForSelectedOrAll (1 + pick (4)); break;
        }
    }

    void preview()
    {
        const auto rows = controller.getSampleListState().getNumRows();
        controller.setSamplePreviewStep (random.nextBool() ? -1 : pick (rows));
        controller.setFilterPreviewStep (random.nextBool() ? -1 : pick (controller.getFilterListState().getNumRows()));
    }

    void loadPreset()
    {
        const auto& text = savedTexts[(size_t) pick ((int) savedTexts.size())];
        EXPECT_TRUE (processor.loadPresetText (text, random.nextBool()));
        ++presetLoads;

        // Text that is no document of ours changes nothing.
        EXPECT_FALSE (processor.loadPresetText ("<vexmore><Nothing/></vexmore>", false));
    }

    void savePreset()
    {
        if (savedTexts.size() >= 6)
            savedTexts.erase (savedTexts.begin() + 1); // the base document stays

        savedTexts.push_back (processor.getStateAsText());
    }

    void hostStateRoundTrip()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ++hostLoads;
    }

    void addNewSample()
    {
        // A file of its own each time, so the loader thread decodes while blocks run.
        const auto file = folder.file ("added-" + juce::String (newSamples++) + ".wav");
        const auto frames = 2000 + pick (40000);
        writeSampleFile (file, SampleFormat::wav16, makeNoise (1 + pick (2), frames, (juce::uint32) newSamples), 44100.0);
        controller.addSamples ({ file });

        auto& samples = controller.getSampleListState();
        samples.setPlayMode (samples.getNumRows() - 1, pick (busy::numPlayModes));
    }

    void readLikeTheEditor()
    {
        auto& player = processor.getPlayer();
        const auto notes = player.getNotePositions();
        EXPECT_LE (notes.size(), (size_t) (2 * vxm::Player::voicesPerPool));
        player.stepTriggered.exchange (false);
        player.getAndClearLimiting();

        const int positions[] = { player.getCurrentSampleIndex(), player.getCurrentAmplitudeIndex(),
                                  player.getCurrentEffectIndex(), player.getCurrentFilterIndex(),
                                  player.getCurrentPitchIndex() };

        for (const auto position : positions)
            EXPECT_GE (position, -1);

        EXPECT_TRUE (std::isfinite (player.getTickLengthSamples()));
        controller.getSelectedSampleRow();
    }

    VexmoreAudioProcessor& processor;
    vxm::Controller& controller;
    const ScratchFolder& folder;
    const juce::String baseText;
    std::vector<juce::String> savedTexts;
    juce::Random random { 2024 };
};

TEST_F (RealtimeSafety, AudioThreadNeitherAllocatesNorLocksWhileTheDocumentIsEditedAndReloaded)
{
    ScratchFolder folder;
    const auto files = busy::writeSamples (folder);

    VexmoreAudioProcessor processor;
    runPendingMessages(); // the player registers with the model

    processor.prepareToPlay (busy::sampleRate, busy::maxBlockSize);
    busy::buildDocument (processor, files);

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
    runPendingMessages();

    busy::HostTimeline timeline;
    processor.setPlayHead (&timeline);

    Editing editing (processor, folder, processor.getStateAsText());

    std::atomic<bool> stop { false };
    std::atomic<long> blocksDone { 0 };
    AudioReport report;
    std::thread audio ([&] { runAudio (processor, timeline, stop, blocksDone, report); });

    // At least this long and this many blocks; then on until the document has
    // been heard in every play mode and insert kind. The bound only stops a
    // broken run: ThreadSanitizer on a busy two-core machine renders a few
    // blocks a second, so it is far beyond what such a run takes.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto minimum = start + std::chrono::seconds (6);
    const auto limit = start + std::chrono::seconds (600);
    constexpr long minimumBlocks = 2000;

    while (Clock::now() < limit && (Clock::now() < minimum || blocksDone.load() < minimumBlocks || ! report.heardEverything()))
    {
        editing.act();
        // Slices of differing length, so that the edits land anywhere in the blocks.
        runMessageLoop (1 + juce::Random::getSystemRandom().nextInt (3));
    }

    stop = true;
    audio.join();
    processor.setPlayHead (nullptr);

    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    std::cout << "[ audio    ] " << report.blocks << " blocks, " << report.samples / busy::sampleRate
              << " s of audio in " << seconds << " s; " << editing.actions << " edits, " << editing.presetLoads
              << " preset loads, " << editing.hostLoads << " host loads, " << editing.undos << " undos, "
              << editing.newSamples << " new samples; " << report.audibleBlocks << " blocks audible" << std::endl;

    EXPECT_GE (report.blocks, minimumBlocks);
    EXPECT_EQ (report.brokenBlocks, 0) << "blocks holding a sample that is not a number";
    EXPECT_GT (report.audibleBlocks, report.blocks / 2) << "the document mostly sounds";
    EXPECT_GT (editing.presetLoads, 0);
    EXPECT_GT (editing.newSamples, 0);

    // The run did play what it claims to.
    EXPECT_EQ (report.playModesSeen & AudioReport::allModes, AudioReport::allModes);
    EXPECT_EQ (report.insertKindsSeen & AudioReport::allInserts, AudioReport::allInserts);
    EXPECT_EQ (report.filterTypesSeen & AudioReport::allFilterTypes, AudioReport::allFilterTypes);

    if (AllocationCount::available)
    {
        EXPECT_EQ (report.allocations, 0) << "allocations on the audio thread (VXM_TRAP_ALLOC=1 under a debugger finds them)";
        EXPECT_EQ (report.frees, 0) << "frees on the audio thread (VXM_TRAP_ALLOC=1 under a debugger finds them)";
    }

    if (LockCount::available)
        EXPECT_EQ (report.locks, 0) << "locks taken on the audio thread (VXM_TRAP_LOCK=1 under a debugger finds them)";
}
} // namespace
