// The hand-over of rebuilt step lists from the message thread to the audio
// thread: a rebuild is taken at a block start and never inside a block, two
// rebuilds between two blocks give the second, the message thread never
// refills or empties the copy the audio thread reads, and a rebuild in
// progress never hides the one finished before it. The stress cases hammer rebuilds
// from one thread while another runs blocks; run them under ThreadSanitizer
// too (their names contain "Handover").

#include "engine/HandOver.h"
#include "tests/common/PlayerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace vxm;
using vxmtest::PlayerRig;

namespace
{
class PlayerHandover : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        rig = std::make_unique<PlayerRig>();

        for (int i = 0; i < 3; ++i)
            amplitude().addRow (-1);

        rig->prepare();
        rig->runBlock();
    }

    void TearDown() override { rig.reset(); }

    AmplitudeListState& amplitude() { return rig->controller.getAmplitudeListState(); }

    void setPanAndRebuild (double pan)
    {
        amplitude().setPan (0, pan);
        rig->player.changeListenerCallback (&amplitude());
    }

    double currentPan() const { return rig->player.getAmplitudeSteps().recordAt (0)->pan; }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<PlayerRig> rig;
};

TEST_F (PlayerHandover, TwoRebuildsBetweenBlocksTakeTheSecond)
{
    setPanAndRebuild (0.25);
    setPanAndRebuild (-0.75);
    rig->runBlock();
    EXPECT_DOUBLE_EQ (currentPan(), -0.75);

    rig->runBlock();
    EXPECT_DOUBLE_EQ (currentPan(), -0.75) << "a later block without a rebuild keeps the list";

    setPanAndRebuild (0.5);
    rig->runBlock();
    EXPECT_DOUBLE_EQ (currentPan(), 0.5);
}

TEST_F (PlayerHandover, AMidBlockRebuildChangesNothingUntilTheNextBlock)
{
    setPanAndRebuild (0.25);
    rig->runBlock();

    // Between one block start and the next, the audio side reads these.
    const auto* records = rig->player.getAmplitudeSteps().getRecords();
    const auto before = *records;

    setPanAndRebuild (0.5);
    amplitude().removeRow (2);
    rig->player.changeListenerCallback (&amplitude());

    EXPECT_EQ (rig->player.getAmplitudeSteps().getRecords(), records);
    ASSERT_EQ (records->size(), before.size());
    EXPECT_DOUBLE_EQ ((*records)[0].pan, 0.25) << "the copy being read is never refilled";

    rig->runBlock();
    EXPECT_DOUBLE_EQ (currentPan(), 0.5);
    EXPECT_EQ (rig->player.getAmplitudeSteps().size(), 2);
}

TEST (PlayerHandoverBuffers, ARebuildFillsNeitherTheLiveCopyNorTheFinishedOne)
{
    ListBuffers<EffectStep> buffers;

    auto& first = buffers.beginRebuild();
    first.records.resize (1);
    buffers.publish();
    ASSERT_TRUE (buffers.takePending());
    EXPECT_FALSE (buffers.takePending()) << "a finished rebuild is taken exactly once";

    const auto* live = buffers.getRecords();
    ASSERT_EQ (live, &first.records);

    // Two rebuilds before the next block: the block takes the second.
    auto& second = buffers.beginRebuild();
    EXPECT_NE (&second.records, live);
    second.records.resize (2);
    buffers.publish();
    auto& third = buffers.beginRebuild();
    EXPECT_NE (&third.records, live);
    EXPECT_NE (&third, &second) << "the finished rebuild is left as it is while the next one fills";
    third.records.resize (3);
    buffers.publish();

    ASSERT_TRUE (buffers.takePending());
    EXPECT_EQ (buffers.size(), 3);
    EXPECT_FALSE (buffers.takePending()) << "the second rebuild replaced the first, which is not taken after it";
    EXPECT_NE (&buffers.beginRebuild().records, buffers.getRecords());
}

// The sample data a list holds is let go of on the message thread once the
// audio thread has moved to a newer list, and not before.
TEST (PlayerHandoverBuffers, TheCopyTheAudioThreadLeftIsEmptiedAndNoOtherOne)
{
    ListBuffers<SampleStep> buffers;
    const auto first = std::make_shared<AudioData>();
    const auto second = std::make_shared<AudioData>();

    const auto fill = [&buffers] (const std::shared_ptr<AudioData>& data)
    {
        auto& slot = buffers.beginRebuild();
        slot.records.resize (1);
        slot.records[0].audioData = data;
        buffers.publish();
    };

    // Before the audio thread has taken a list nothing is left behind.
    fill (first);
    EXPECT_TRUE (buffers.clearSuperseded());
    EXPECT_EQ (first.use_count(), 2);
    ASSERT_TRUE (buffers.takePending());

    // A rebuild waits behind the list being read: both keep their data.
    fill (second);
    EXPECT_FALSE (buffers.clearSuperseded());
    EXPECT_EQ (first.use_count(), 2);
    EXPECT_EQ (second.use_count(), 2);

    // Taken: the list left behind lets go, the one being read keeps its data.
    ASSERT_TRUE (buffers.takePending());
    EXPECT_TRUE (buffers.clearSuperseded());
    EXPECT_EQ (first.use_count(), 1);
    EXPECT_EQ (second.use_count(), 2);
    EXPECT_EQ (buffers.recordAt (0)->audioData, second);
}

// A host that loads a project and then prepares rebuilds every list twice
// over (the load's broadcasts, then the prepare), and may play its first block
// during the second build: that block takes the lists the first one finished.
// A note that started on lists not yet taken would stay silent to its end.
TEST (PlayerHandoverBuffers, ABlockDuringARebuildTakesTheListFinishedBefore)
{
    for (const bool takenBefore : { false, true })
    {
        SCOPED_TRACE (takenBefore ? "an older list is live" : "no list taken yet");
        ListBuffers<EffectStep> buffers;

        if (takenBefore)
        {
            buffers.beginRebuild().records.resize (1);
            buffers.publish();
            ASSERT_TRUE (buffers.takePending());
        }

        auto& finished = buffers.beginRebuild();
        finished.records.resize (2);
        buffers.publish();

        auto& again = buffers.beginRebuild();
        again.records.clear();

        ASSERT_TRUE (buffers.takePending()) << "a rebuild in progress must not hide the finished one";
        EXPECT_EQ (buffers.getRecords(), &finished.records);
        EXPECT_EQ (buffers.size(), 2);

        again.records.resize (3);
        buffers.publish();
        EXPECT_EQ (buffers.size(), 2) << "taken at the next block start, not before";
        ASSERT_TRUE (buffers.takePending());
        EXPECT_EQ (buffers.size(), 3);
    }
}

//==============================================================================
// Stress: one thread rebuilds as fast as it can, the other takes and reads.

// Each stress goes on until the other thread has done this much, however the
// machine shares its time between the two; the time-out only keeps a broken
// hand-over from hanging the test.
constexpr int listsToTake = 1000;
constexpr int blocksToRun = 1000;
constexpr auto stressTimeOut = std::chrono::seconds (120);

/** A list whose every record carries the generation that built it, and whose
    length follows from that generation, so a torn copy shows. */
int lengthOf (int generation) { return generation % 23; }

/** Runs the rig's blocks on a thread of their own while this thread makes
    edits 1, 2, ... until at least `edits` are made and `blocksToRun` blocks
    have run. `block` plays one block by calling `play` and says whether it
    went wrong. Returns how many went wrong. */
int blocksGoneWrongDuringEdits (PlayerRig& rig, int edits, const std::function<bool (const std::function<void()>& play)>& block,
                                const std::function<void (int generation)>& edit)
{
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    int failures = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, PlayerRig::blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        const auto play = [&]
        {
            buffer.clear();
            rig.player.process (buffer, midi, position, true);
            position += PlayerRig::blockSize;
        };

        while (! done.load())
        {
            failures += block (play) ? 1 : 0;
            ++blocks;
        }
    });

    const auto end = std::chrono::steady_clock::now() + stressTimeOut;

    for (int generation = 1; (generation <= edits || blocks.load() < blocksToRun) && std::chrono::steady_clock::now() < end;
         ++generation)
        edit (generation);

    done = true;
    audio.join();

    EXPECT_GE (blocks.load(), blocksToRun);
    return failures;
}

TEST (PlayerHandoverBuffers, HandoverStressNeverShowsAHalfBuiltList)
{
    ListBuffers<EffectStep> buffers;
    std::atomic<bool> done { false };
    std::atomic<int> listsSeen { 0 };
    std::atomic<int> listsTaken { 0 };
    std::atomic<int> failures { 0 };

    std::thread audio ([&]
    {
        int lastGeneration = -1;

        while (! done.load())
        {
            buffers.takePending();

            const auto* records = buffers.getRecords();
            if (records == nullptr)
                continue;

            const int generation = records->empty() ? lastGeneration : records->front().rowId;

            bool torn = generation < lastGeneration;
            for (size_t i = 0; i < records->size(); ++i)
                torn = torn || (*records)[i].rowId != generation || (*records)[i].index != (int) i;

            if (! records->empty())
            {
                torn = torn || (int) records->size() != lengthOf (generation);
                listsTaken += generation != lastGeneration ? 1 : 0;
                lastGeneration = generation;
            }

            failures += torn ? 1 : 0;
            ++listsSeen;
        }
    });

    const auto end = std::chrono::steady_clock::now() + stressTimeOut;

    for (int generation = 1; listsTaken.load() < listsToTake && std::chrono::steady_clock::now() < end; ++generation)
    {
        auto& slot = buffers.beginRebuild();
        slot.records.clear();

        for (int i = 0; i < lengthOf (generation); ++i)
        {
            EffectStep step;
            step.index = i;
            step.rowId = generation;
            slot.records.push_back (step);
        }

        buffers.publish();
    }

    done = true;
    audio.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_GT (listsSeen.load(), 100);
}

TEST (HandOverTemplate, HandoverStressEveryTakenCopyIsWholeAndTheLastIsTaken)
{
    // The one hand-over under both the step lists and the modulation table.
    // Each copy is written without atomics, so ThreadSanitizer sees any
    // rebuild that touches the copy being read.
    struct Generation
    {
        std::array<int, 96> values {};
        int number = 0;
    };

    constexpr int rebuilds = 20000;
    HandOver<Generation> handOver;
    int copiesTaken = 0, failures = 0;

    std::thread audio ([&]
    {
        // Runs until it holds the last rebuild: nothing withdraws that one.
        for (int seen = 0; seen != rebuilds;)
        {
            if (! handOver.takePending())
                continue;

            const auto& copy = *handOver.getCurrent();
            const bool whole = std::all_of (copy.values.begin(), copy.values.end(),
                                            [&copy] (int v) { return v == copy.number; });
            failures += whole && copy.number > seen ? 0 : 1;
            seen = copy.number;
            ++copiesTaken;
        }
    });

    for (int number = 1; number <= rebuilds; ++number)
    {
        auto& copy = handOver.beginRebuild();
        copy.values.fill (number);
        copy.number = number;
        handOver.publish();

        // Emptying the copy the audio thread has left must never touch the one it reads.
        handOver.visitSuperseded ([] (Generation& left) { left.values.fill (-1); left.number = -1; });
    }

    audio.join();

    EXPECT_EQ (failures, 0);
    EXPECT_GT (copiesTaken, 0);
    EXPECT_FALSE (handOver.takePending()) << "a rebuild is taken once";
}

TEST_F (PlayerHandover, HandoverStressWithEditsWhileBlocksRun)
{
    // The amplitude list: 1 + g % 5 rows, every one panned to g / 1000.
    const auto rowsFor = [] (int generation) { return 1 + generation % 5; };
    int lastGeneration = 0;

    const auto tornBlock = [&] (const std::function<void()>& play)
    {
        play();

        const auto& steps = rig->player.getAmplitudeSteps();
        bool torn = false;

        if (! steps.isEmpty())
        {
            const auto& records = *steps.getRecords();
            const int generation = juce::roundToInt (records.front().pan * 1000.0);

            // Generation 0 is the list the fixture built before the edits began.
            torn = generation < lastGeneration || (generation > 0 && (int) records.size() != rowsFor (generation));
            for (const auto& record : records)
                torn = torn || juce::roundToInt (record.pan * 1000.0) != generation;

            lastGeneration = generation;
        }

        // Steps in the middle of the block read the rows the lists stand on.
        rig->player.advanceLists();
        rig->player.advanceLists();
        return torn || (! steps.isEmpty() && steps.recordAt (rig->player.getCurrentAmplitudeIndex()) == nullptr);
    };

    auto& list = amplitude();
    auto& tree = list.getState();

    EXPECT_EQ (blocksGoneWrongDuringEdits (*rig, 0, tornBlock, [&] (int generation)
    {
        // Edits land in the tree directly, without undo, to rebuild as often as possible.
        while (tree.getNumChildren() < rowsFor (generation))
            tree.appendChild (juce::ValueTree (IDs::Row).setProperty (IDs::row_id, 1000 + tree.getNumChildren(), nullptr), nullptr);
        while (tree.getNumChildren() > rowsFor (generation))
            tree.removeChild (tree.getNumChildren() - 1, nullptr);

        for (auto row : tree)
            row.setProperty (IDs::pan, generation / 1000.0, nullptr);

        list.rebuildRowIndex();
        rig->controller.setAmplitudePreviewStep (generation % 11 == 0 ? generation % 7 : -1);

        if (generation % 97 == 0)
            rig->player.resetPlayback();

        rig->player.changeListenerCallback (&list);
    }), 0);
}

TEST_F (PlayerHandover, HandoverStressABlockNeverPlaysAListOlderThanTheLastFinished)
{
    // Each generation of the amplitude list is built twice, as a project
    // load's broadcast and the host's prepare after it do; a block that starts
    // during the second build plays the first. Every row is panned to g / 10^6.
    constexpr double perGeneration = 1.0e-6;
    std::atomic<int> finished { 0 };

    const auto olderBlock = [&] (const std::function<void()>& play)
    {
        const int atLeast = finished.load();
        play();

        const auto* first = rig->player.getAmplitudeSteps().recordAt (0);
        return first == nullptr || juce::roundToInt (first->pan / perGeneration) < atLeast;
    };

    auto& list = amplitude();

    EXPECT_EQ (blocksGoneWrongDuringEdits (*rig, listsToTake, olderBlock, [&] (int generation)
    {
        for (auto row : list.getState())
            row.setProperty (IDs::pan, generation * perGeneration, nullptr);

        rig->player.changeListenerCallback (&list);
        finished.store (generation);
        rig->player.changeListenerCallback (&list);
    }), 0);
}

} // namespace

TEST_F (PlayerHandover, LfoOutputsAreThoseOfTheLastBlockEnd)
{
    double first = rig->player.getLfoOutput (4);
    bool moved = false;

    for (int block = 0; block < 200; ++block)
    {
        rig->runBlock();

        for (int lfo = 0; lfo < 5; ++lfo)
            ASSERT_DOUBLE_EQ (rig->player.getLfoOutput (lfo), rig->player.getParameters().getLfo (lfo).lfo.getValue()) << lfo;

        moved = moved || rig->player.getLfoOutput (4) != first;
    }

    EXPECT_TRUE (moved) << "LFO 5 runs at 5 Hz by default and must have moved in 0.27 s";

    for (int outside : { -1, 5, 100 })
        EXPECT_EQ (rig->player.getLfoOutput (outside), 0.0) << outside;
}

TEST_F (PlayerHandover, LfoOutputHandoverWhileBlocksRun)
{
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, PlayerRig::blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        while (! done.load())
        {
            buffer.clear();
            rig->player.process (buffer, midi, position, true);
            position += PlayerRig::blockSize;
            ++blocks;
        }
    });

    int outOfRange = 0;
    const auto end = std::chrono::steady_clock::now() + stressTimeOut;

    while (blocks.load() < blocksToRun && std::chrono::steady_clock::now() < end)
        for (int lfo = 0; lfo < 5; ++lfo)
            outOfRange += std::abs (rig->player.getLfoOutput (lfo)) <= 1.0 ? 0 : 1;

    done.store (true);
    audio.join();
    EXPECT_EQ (outOfRange, 0);
    EXPECT_GE (blocks.load(), blocksToRun);
}
