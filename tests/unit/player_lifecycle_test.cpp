// The Player from construction to destruction: the unstarted lists, the voice
// pools after prepare, the first build through the registration posted at
// construction, the playback reset, and a Player that goes away while the
// model it listens to lives on, and the memory its voices' inserts take.

#include "tests/common/AllocationCounter.h"
#include "tests/common/PlayerRig.h"

#include <gtest/gtest.h>

using namespace vxm;
using vxmtest::PlayerRig;

namespace
{
class PlayerLifecycle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static void addRows (Controller& controller, int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            files.add (juce::File ("/nowhere/" + juce::String (i) + ".wav"));
            controller.getAmplitudeListState().addRow (-1);
            controller.getEffectListState().addRow (-1);
            controller.getFilterListState().addRow (-1);
            controller.getPitchListState().addRow (-1);
        }
        controller.getSampleListState().addFiles (files);
    }

    static std::vector<int> positions (const Player& p)
    {
        return { p.getCurrentSampleIndex(), p.getCurrentAmplitudeIndex(), p.getCurrentEffectIndex(),
                 p.getCurrentFilterIndex(), p.getCurrentPitchIndex() };
    }

    static std::vector<int> listSizes (const Player& p)
    {
        return { p.getSampleSteps().size(), p.getAmplitudeSteps().size(), p.getEffectSteps().size(),
                 p.getFilterSteps().size(), p.getPitchSteps().size() };
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

TEST_F (PlayerLifecycle, StartsWithEveryListUnstartedAndNothingSounding)
{
    PlayerRig rig;

    EXPECT_EQ (positions (rig.player), std::vector<int> (5, -1));
    EXPECT_FALSE (rig.player.isPlaying());
    EXPECT_TRUE (rig.player.getNotePositions().empty());
    EXPECT_FALSE (rig.player.stepTriggered.load());
    EXPECT_EQ (rig.player.getSampleSteps().getRecords(), nullptr) << "never built: counts as empty";
    EXPECT_TRUE (rig.player.getSampleSteps().isEmpty());

    rig.player.advanceLists();
    EXPECT_EQ (positions (rig.player), std::vector<int> (5, -1)) << "lists never built are not advanced";
}

TEST_F (PlayerLifecycle, PrepareFillsBothPoolsEveryTime)
{
    PlayerRig rig;

    for (int i = 0; i < 3; ++i)
    {
        rig.player.prepare (PlayerRig::blockSize * (i + 1), 44100.0 * (i + 1));
        EXPECT_EQ (rig.player.getNumFreeStandardVoices(), Player::voicesPerPool);
        EXPECT_EQ (rig.player.getNumFreeStretchVoices(), Player::voicesPerPool);
        EXPECT_FALSE (rig.player.isPlaying());
        EXPECT_TRUE (rig.player.getNotePositions().empty());
    }
}

TEST_F (PlayerLifecycle, PrepareBuildsEveryListForTheFirstBlock)
{
    PlayerRig rig;
    addRows (rig.controller, 3);

    rig.prepare();
    EXPECT_EQ (listSizes (rig.player), std::vector<int> (5, 0)) << "taken only at a block start";

    rig.runBlock();
    EXPECT_EQ (listSizes (rig.player), std::vector<int> (5, 3));
}

TEST_F (PlayerLifecycle, TheRegistrationPostedAtConstructionBuildsEveryList)
{
    PlayerRig rig;
    addRows (rig.controller, 2);

    rig.runBlock();
    EXPECT_EQ (listSizes (rig.player), std::vector<int> (5, 0));

    PlayerRig::deliverMessages();
    rig.runBlock();
    EXPECT_EQ (listSizes (rig.player), std::vector<int> (5, 2));

    // From now on every edit reaches the Player through its list's broadcast.
    rig.controller.getFilterListState().addRow (-1);
    rig.controller.getPitchListState().removeRow (0);
    PlayerRig::deliverMessages();
    rig.runBlock();
    EXPECT_EQ (listSizes (rig.player), (std::vector<int> { 2, 2, 2, 3, 1 }));
}

TEST_F (PlayerLifecycle, APlayerGoneBeforeItsPostedRegistrationIsLeftAlone)
{
    vxmtest::StubControllerHost host;
    Controller controller (&host);

    auto player = std::make_unique<Player> (&controller);
    player.reset();
    PlayerRig::deliverMessages();

    // The model lives on and broadcasts to nobody.
    controller.getAmplitudeListState().addRow (-1);
    PlayerRig::deliverMessages();
    SUCCEED();
}

TEST_F (PlayerLifecycle, APlayerGoneBeforeAQueuedBroadcastIsNotCalled)
{
    vxmtest::StubControllerHost host;
    Controller controller (&host);

    auto player = std::make_unique<Player> (&controller);
    PlayerRig::deliverMessages(); // registered with all six wrappers

    // Broadcasts queued, not yet delivered, when the Player goes.
    controller.getSampleListState().addFiles ({ juce::File ("/nowhere/late.wav") });
    controller.getAmplitudeListState().addRow (-1);
    controller.getEffectListState().addRow (-1);
    controller.getFilterListState().addRow (-1);
    controller.getPitchListState().addRow (-1);
    controller.getModulationState().addDestination();
    player.reset();

    PlayerRig::deliverMessages();
    SUCCEED();
}

TEST_F (PlayerLifecycle, ResetSendsEveryListBackToItsStartAtTheNextBlock)
{
    PlayerRig rig;
    addRows (rig.controller, 4);
    rig.prepare();
    rig.runBlock();

    auto& pitch = rig.controller.getPitchListState();
    pitch.setFollowRule (-1, 2);
    pitch.setStepChoice (-1, pitch.getRowId (3));
    rig.rebuildAndTake (pitch);

    rig.player.advanceLists();
    rig.player.advanceLists();
    ASSERT_EQ (positions (rig.player), (std::vector<int> { 1, 1, 1, 1, 0 }));

    rig.player.resetPlayback();
    EXPECT_EQ (positions (rig.player), (std::vector<int> { 1, 1, 1, 1, 0 })) << "until the next block starts";

    rig.runBlock();
    EXPECT_EQ (positions (rig.player), std::vector<int> (5, -1));

    rig.runBlock();
    rig.player.advanceLists();
    EXPECT_EQ (positions (rig.player), (std::vector<int> { 0, 0, 0, 0, 3 })) << "each by its list rule";
}

// A preset load resets playback before it replaces the lists; when the text is
// rejected (or brings no samples list) no new rebuild follows, so a rebuild
// already finished must still reach the audio thread.
TEST_F (PlayerLifecycle, ResetKeepsARebuildThatHasNotBeenTakenYet)
{
    PlayerRig rig;
    addRows (rig.controller, 2);
    rig.prepare();
    rig.runBlock();

    rig.controller.getSampleListState().addFiles ({ juce::File ("/nowhere/new.wav") });
    rig.player.changeListenerCallback (&rig.controller.getSampleListState());
    rig.player.resetPlayback();
    rig.runBlock();

    EXPECT_EQ (rig.player.getSampleSteps().size(), 3);
}

TEST_F (PlayerLifecycle, VoicesHoldInsertsOnlyOfTheKindsTheDocumentHasNamed)
{
    if (vxmtest::liveHeapBytes() < 0)
        GTEST_SKIP() << "this build cannot see the heap";

    PlayerRig rig;
    addRows (rig.controller, 3);
    PlayerRig::deliverMessages();
    rig.prepare();
    PlayerRig::deliverMessages();

    auto& samples = rig.controller.getSampleListState();
    const auto heldAfter = [&] (int row, int insertType)
    {
        samples.setInsertType (row, insertType);
        PlayerRig::deliverMessages();
        return vxmtest::liveHeapBytes();
    };

    // Room reverb lines alone take some 90 KB at 44.1 kHz, for each voice of both pools.
    constexpr long long everyVoicesReverb = 2LL * Player::voicesPerPool * 80000;
    const auto plain = vxmtest::liveHeapBytes();
    const auto withReverb = heldAfter (1, InsertType::reverb);
    EXPECT_GT (withReverb - plain, everyVoicesReverb) << "the reverbs are made when a row first names them";

    const auto withSecondReverb = heldAfter (2, InsertType::reverb);
    EXPECT_LT (withSecondReverb - withReverb, everyVoicesReverb / 4) << "one reverb per voice serves every row";

    // A voice may still ring through its insert: what was made stays.
    const auto withoutAny = heldAfter (1, InsertType::none);
    heldAfter (2, InsertType::none);
    EXPECT_GT (withoutAny - plain, everyVoicesReverb);

    // The host's new rate prepares what the voices hold, and nothing more.
    rig.player.prepare (PlayerRig::blockSize, 48000.0);
    const auto prepared = vxmtest::liveHeapBytes();
    EXPECT_GT (prepared - plain, everyVoicesReverb);

    const auto withPhaser = heldAfter (0, InsertType::phaser);
    EXPECT_LT (withPhaser - prepared, everyVoicesReverb / 4) << "a phaser is small; no delay came with it";
}
} // namespace

