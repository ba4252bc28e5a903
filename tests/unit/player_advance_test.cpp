// How a list moves on when a step fires: the row rules, the list rules, the
// repeat counter, the preview slots, a note-on's restart, and positions that
// name no row (removed targets, lists that lost rows), which must never reach
// a read of the records.

#include "tests/common/PlayerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using vxm::EffectStep;
using vxm::ListRule;
using vxm::Player;
using vxm::StepRule;

namespace
{
// The lists under test and the reference generators beside them start from this same seed, so a
// test can draw the number the list is about to draw and name the exact row to expect.
constexpr juce::int64 seed = 0x5eed1234;

// A default StepRule is the "next" rule: it moves one row down and wraps from the last row to row
// 0.
StepRule next() { return {}; }
StepRule previous() { StepRule r; r.type = 1; return r; }
// Targets are zero-based row indices, not row ids; -1 stands for a target whose row was removed.
StepRule jump (int to) { StepRule r; r.type = 2; r.jumpIndex = to; return r; }
// Both ends belong to the range, so range (1, 3) draws from three rows. A range given backwards
// isn't swapped: range (3, 1) goes to row 3.
StepRule range (int from, int to) { StepRule r; r.type = 3; r.rangeStart = from; r.rangeEnd = to; return r; }
StepRule choose (std::vector<int> choices) { StepRule r; r.type = 4; r.choices = std::move (choices); return r; }
// The count is not the number of times the row sounds: 2 sounds three times, 0 sounds twice and -1
// once.
StepRule repeat (int count) { StepRule r; r.type = 5; r.repeat = count; return r; }

ListRule listNext() { return {}; }
// List rules use the same type numbers as step rules, but only say where a list starts or
// restarts. Wrapping past the last row still goes to row 0: with listStart (2) on four rows the
// steps are 2, 3, 0.
ListRule listStart (int at) { ListRule r; r.type = 2; r.jumpIndex = at; return r; }
ListRule listRange (int from, int to) { ListRule r; r.type = 3; r.rangeStart = from; r.rangeEnd = to; return r; }
ListRule listChoose (std::vector<int> choices) { ListRule r; r.type = 4; r.choices = std::move (choices); return r; }

/** One list with its own position, counter and generator, moved by Player::advanceList. */
struct ListUnderTest
{
    std::vector<EffectStep> records;
    ListRule listRule;
    // -1 means that no row has been played yet, so the first step places the list by its list rule
    // instead of following a row's rule.
    std::atomic<int> position { -1 };
    // -1 means that no repeat is running. The count has to outlive each call, because a repeat row
    // is held over several steps.
    int repeatCounter = -1;
    juce::Random random { seed };

    // Builds one record per rule, in order, so a rule's place in the braces is its row index.
    ListUnderTest (std::vector<StepRule> rules, ListRule rule = {}) : listRule (std::move (rule))
    {
        for (size_t i = 0; i < rules.size(); ++i)
        {
            EffectStep step;
            step.index = (int) i;
            // Ids run 50, 101, 152 and so on, well apart from the indices: an id mistaken for a
            // position would lie past the end of these short lists and fail the test.
            step.rowId = 50 + 51 * (int) i;
            step.rule = rules[i];
            records.push_back (step);
        }
    }

    // Moves the list once and returns where it landed. A forcedIndex of -1 means no preview; a
    // slot of 0 or more overrides the rules for this step.
    int step (int forcedIndex = -1)
    {
        Player::advanceList (records, position, repeatCounter, listRule, forcedIndex, random);
        return position.load();
    }

    // Collects the position after each step; the starting position isn't included. The same
    // forcedIndex is passed to every step.
    std::vector<int> steps (int count, int forcedIndex = -1)
    {
        std::vector<int> visited;
        for (int i = 0; i < count; ++i)
            visited.push_back (step (forcedIndex));
        return visited;
    }
};

struct AdvanceCase
{
    const char* name;
    std::vector<StepRule> rules;
    ListRule listRule;
    int startPosition;     // where the list stands before the first step
    // Positions after each step, so its length also sets how many steps are run. Starting on row 0
    // with "previous" in a list of four, { 3, 0 } means up and round to row 3, then a wrap to row
    // 0.
    std::vector<int> expected;
};

class FollowRuleAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P (FollowRuleAdvance, VisitsTheRowsItsRulesName)
{
    const auto& c = GetParam();
    ListUnderTest list (c.rules, c.listRule);
    // Set after construction, so the first step follows the rule of this row, or the list rule
    // when the position names no row.
    list.position = c.startPosition;

    EXPECT_EQ (list.steps ((int) c.expected.size()), c.expected) << c.name;
}

// For a dangling target, the replacement row is reached within the same step. With jump (-1) on
// row 1 and listStart (2), the list goes from 1 straight to 2, then wraps to 0, moves to 1 and
// restarts at 2 again.
INSTANTIATE_TEST_SUITE_P (
    Rules, FollowRuleAdvance,
    ::testing::Values (
        AdvanceCase { "next from the start wraps", { next(), next(), next(), next() }, listNext(), -1, { 0, 1, 2, 3, 0, 1 } },
        AdvanceCase { "previous on row 0 goes to the last row", { previous(), next(), next(), next() }, listNext(), 0, { 3, 0 } },
        AdvanceCase { "previous on row 2 goes to row 1", { next(), next(), previous(), next() }, listNext(), 2, { 1, 2, 1 } },
        AdvanceCase { "jump skips the rows between", { jump (3), next(), next(), next() }, listNext(), -1, { 0, 3, 0, 3 } },
        AdvanceCase { "jump to itself holds the row", { next(), jump (1), next() }, listNext(), -1, { 0, 1, 1, 1 } },
        AdvanceCase { "range of one row", { next(), next(), range (2, 2), next() }, listNext(), 2, { 2, 2, 2 } },
        AdvanceCase { "reversed range takes its first row", { next(), range (3, 1), next(), next() }, listNext(), 1, { 3, 0, 1, 3 } },
        AdvanceCase { "reversed list range starts on its first row", { next(), next(), next(), next() }, listRange (3, 1), -1, { 3, 0 } },
        AdvanceCase { "repeat 2 sounds three times, each time it is reached",
                      { next(), repeat (2), next() }, listNext(), -1, { 0, 1, 1, 1, 2, 0, 1, 1, 1, 2 } },
        AdvanceCase { "repeat 0 sounds twice", { repeat (0), next() }, listNext(), -1, { 0, 0, 1, 0, 0, 1 } },
        AdvanceCase { "repeat -1 sounds once", { repeat (-1), next() }, listNext(), -1, { 0, 1, 0, 1 } },
        AdvanceCase { "list rule 5 starts like 0", { next(), next() }, ListRule { 5, 1, 0, 0, {} }, -1, { 0, 1 } },
        AdvanceCase { "list rule start at row 2", { next(), next(), next(), next() }, listStart (2), -1, { 2, 3, 0 } },
        // Targets that name no row restart the list by its list rule at once.
        AdvanceCase { "jump to a removed row restarts by the list rule", { next(), jump (-1), next() }, listStart (2), 1, { 2, 0, 1, 2 } },
        AdvanceCase { "a removed start row starts at the first row", { next(), next() }, listStart (-1), -1, { 0, 1, 0 } },
        AdvanceCase { "choices naming only removed rows", { choose ({ -1, -1 }), next() }, listStart (1), 0, { 1, 0, 1 } },
        AdvanceCase { "range whose rows were removed", { range (-1, -1), next() }, listStart (1), 0, { 1, 0, 1 } },
        AdvanceCase { "a position past the end of a shrunk list restarts", { next(), next(), next() }, listStart (1), 7, { 1, 2, 0 } },
        AdvanceCase { "a position below -1 restarts", { next(), next(), next() }, listStart (2), -5, { 2, 0 } },
        AdvanceCase { "an empty list choice set starts at the first row", { next(), next() }, listChoose ({}), -1, { 0, 1 } }),
    [] (const auto& info)
    {
        // Test names may hold only letters, digits and underscores, and must be unique. Since the
        // minus sign is dropped too, "repeat -1 sounds once" becomes repeat_1_sounds_once, and a
        // case differing only by sign would clash with it.
        auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ");
        return name.replaceCharacter (' ', '_').toStdString();
    });

// Checks the exact sequence as well as the spread: each step must take exactly one nextInt (3)
// from the generator, or the list and the reference drift apart.
TEST (FollowRuleAdvance, RandomRangeDrawsBothEndsFromTheSharedGenerator)
{
    ListUnderTest list ({ next(), range (1, 3), next(), next(), next() });
    juce::Random reference (seed);
    std::set<int> seen;

    list.position = 1;

    for (int i = 0; i < 200; ++i)
    {
        // Put back before every draw, because the row just drawn has a "next" rule and would
        // otherwise decide the following step.
        list.position = 1;
        // nextInt (3) gives 0, 1 or 2, which the range's start shifts to 1, 2 or 3.
        const int expected = 1 + reference.nextInt (3);
        ASSERT_EQ (list.step(), expected);
        seen.insert (expected);
    }

    EXPECT_EQ (seen, (std::set<int> { 1, 2, 3 }));
}

TEST (FollowRuleAdvance, RandomChoiceWeighsARowNamedTwiceDouble)
{
    ListUnderTest list ({ choose ({ 2, 1, 2 }), next(), next() });
    juce::Random reference (seed);
    int twos = 0;

    for (int i = 0; i < 3000; ++i)
    {
        list.position = 0;
        // The draw picks a place in the choices, not a row: places 0 and 2 both hold row 2, which
        // gives it two chances in three.
        const int expected = std::vector<int> { 2, 1, 2 }[(size_t) reference.nextInt (3)];
        ASSERT_EQ (list.step(), expected);
        twos += expected == 2 ? 1 : 0;
    }

    // The spread expected over 3000 draws is about 0.009, so 0.05 leaves ample room while still
    // telling 2/3 from an even 1/2.
    EXPECT_NEAR (twos / 3000.0, 2.0 / 3.0, 0.05);
}

TEST (FollowRuleAdvance, PreviewSlotWinsAndIsKeptWithinTheList)
{
    ListUnderTest list ({ jump (3), next(), next(), next() });

    EXPECT_EQ (list.steps (3, 1), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (list.steps (2, 9), (std::vector<int> { 3, 3 })) << "a slot past the end plays the last row";
    // The preview leaves its position behind, and the next free step starts from there: "next" on
    // row 3 wraps to row 0.
    EXPECT_EQ (list.step(), 0) << "row 3 follows its own rule again once the preview is off";
}

TEST (FollowRuleAdvance, PreviewLeavesARunningRepeatCountToTheNextRepeatRow)
{
    ListUnderTest list ({ next(), repeat (2), next(), repeat (2), next() });

    // The first step lands on row 0, the second reaches row 1, and the third holds row 1 and loads
    // its count of 2.
    EXPECT_EQ (list.steps (3), (std::vector<int> { 0, 1, 1 })); // counter now 2
    EXPECT_EQ (list.step (2), 2);                                // forced off the repeat row
    EXPECT_EQ (list.repeatCounter, 2);
    // Row 3 continues the count it did not start: 2 -> 1 stays, 1 -> 0 moves on.
    EXPECT_EQ (list.steps (3), (std::vector<int> { 3, 3, 4 }));
}

// Forced or not, a step has no row to land on here, so the position stays stale. Whoever reads it
// must still check that it names a record.
TEST (FollowRuleAdvance, AnEmptyListKeepsItsPosition)
{
    ListUnderTest list ({});
    list.position = 2;

    EXPECT_EQ (list.step(), 2);
    EXPECT_EQ (list.step (1), 2);
}

// Whatever rules and dangling targets a list holds, every step lands on a row.
TEST (FollowRuleAdvance, EveryStepLandsOnARowWhateverTheTargets)
{
    // The fixed seed makes the trials repeatable, so the trial and step printed on a failure are
    // enough to find it again.
    juce::Random dice (seed);

    for (int trial = 0; trial < 300; ++trial)
    {
        const int rows = 1 + dice.nextInt (6);
        const auto target = [&] { return dice.nextInt (rows + 3) - 2; }; // -2 ... rows

        std::vector<StepRule> rules;
        for (int i = 0; i < rows; ++i)
        {
            switch (dice.nextInt (6))
            {
                case 0: rules.push_back (next()); break;
                case 1: rules.push_back (previous()); break;
                case 2: rules.push_back (jump (target())); break;
                case 3: rules.push_back (range (target(), target())); break;
                case 4: rules.push_back (choose ({ target(), target() })); break;
                // Counts run from -1 to 2, which covers a row that sounds once as well as those
                // that are held.
                default: rules.push_back (repeat (dice.nextInt (4) - 1)); break;
            }
        }

        ListRule listRule;
        // Draws 0 to 5, so the list rule also takes type 5, which has no helper above.
        listRule.type = dice.nextInt (6);
        listRule.jumpIndex = target();
        listRule.rangeStart = target();
        listRule.rangeEnd = target();
        listRule.choices = { target() };

        ListUnderTest list (rules, listRule);
        // Tripling throws the start well outside the list: with four rows it ranges from -6 to 12.
        list.position = target() * 3;

        for (int i = 0; i < 40; ++i)
        {
            // About one step in eight is forced, with a slot from -4 to twice the row count, so
            // slots below -1 and past the end both occur between ordinary steps.
            const int forced = dice.nextInt (8) == 0 ? target() * 2 : -1;
            const int position = list.step (forced);
            ASSERT_TRUE (juce::isPositiveAndBelow (position, rows)) << "trial " << trial << " step " << i;
        }
    }
}

//==============================================================================
// Through the Player: the five lists, the Controller's preview slots and note-ons.

class PlayerAdvance : public ::testing::Test
{
protected:
    // One JUCE initialiser serves the whole suite. It is made before the first rig and released
    // after the last, so every rig lives within it.
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        rig = std::make_unique<vxmtest::PlayerRig>();

        auto& controller = rig->controller;
        // The files need not exist: these tests look only at row positions, and each path serves
        // to give the sample list a row.
        controller.getSampleListState().addFiles ({ juce::File ("/nowhere/a.wav"), juce::File ("/nowhere/b.wav"),
                                                    juce::File ("/nowhere/c.wav"), juce::File ("/nowhere/d.wav") });

        for (int i = 0; i < 4; ++i)
        {
            controller.getAmplitudeListState().addRow (-1);
            controller.getEffectListState().addRow (-1);
            controller.getFilterListState().addRow (-1);
            controller.getPitchListState().addRow (-1);
        }

        // The block run here starts no step, so each test begins with four rows in every list and
        // all positions at -1.
        rig->prepare();
        rig->runBlock();
    }

    void TearDown() override { rig.reset(); }

    // The order is sample, amplitude, effect, filter, pitch; the expected vectors below are read
    // in that order.
    std::vector<int> positions() const
    {
        const auto& p = rig->player;
        return { p.getCurrentSampleIndex(), p.getCurrentAmplitudeIndex(), p.getCurrentEffectIndex(),
                 p.getCurrentFilterIndex(), p.getCurrentPitchIndex() };
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<vxmtest::PlayerRig> rig;
};

TEST_F (PlayerAdvance, AllFiveListsMoveTogether)
{
    EXPECT_EQ (positions(), std::vector<int> (5, -1));

    rig->player.advanceLists();
    EXPECT_EQ (positions(), std::vector<int> (5, 0));

    rig->player.advanceLists();
    EXPECT_EQ (positions(), std::vector<int> (5, 1));
}

TEST_F (PlayerAdvance, APreviewSlotPastTheEndPlaysTheLastRowOfThatListOnly)
{
    rig->controller.setFilterPreviewStep (9);
    rig->controller.setSamplePreviewStep (2);

    rig->player.advanceLists();
    rig->player.advanceLists();

    // Both previewed lists stay on their slots through two steps, the filter's 9 held to row 3,
    // while the other three lists reach row 1 by their own rules.
    EXPECT_EQ (positions(), (std::vector<int> { 2, 1, 1, 3, 1 }));
}

TEST_F (PlayerAdvance, ANoteOnRestartsTheListsWhoseListRuleIsNotNext)
{
    // Amplitude starts at its row 2 and returns there at every note-on; the others run on.
    auto& amplitude = rig->controller.getAmplitudeListState();
    // Row -1 addresses the list's own rule instead of a row's. The target is then given as a row
    // id, which the rebuilt rule holds as an index.
    amplitude.setFollowRule (-1, 2);
    amplitude.setStepChoice (-1, amplitude.getRowId (2));
    rig->rebuildAndTake (amplitude);

    rig->player.restartListsForNoteOn();
    rig->player.advanceLists();
    rig->player.advanceLists();
    // Amplitude went to 2 and then 3, while the others went to 0 and then 1.
    EXPECT_EQ (positions(), (std::vector<int> { 1, 3, 1, 1, 1 }));

    rig->player.restartListsForNoteOn();
    // A note-on only clears the position; the list rule is applied by the next advance, which puts
    // amplitude on row 2.
    EXPECT_EQ (rig->player.getCurrentAmplitudeIndex(), -1);
    EXPECT_EQ (rig->player.getCurrentSampleIndex(), 1);

    rig->player.advanceLists();
    // The equal numbers have different causes: amplitude restarted at row 2, while the other lists
    // moved on from row 1.
    EXPECT_EQ (positions(), (std::vector<int> { 2, 2, 2, 2, 2 }));
}

TEST_F (PlayerAdvance, AListThatLostRowsRestartsInsteadOfReadingPastItsEnd)
{
    for (int i = 0; i < 4; ++i)
        rig->player.advanceLists();

    ASSERT_EQ (rig->player.getCurrentPitchIndex(), 3);

    auto& pitch = rig->controller.getPitchListState();
    // The higher row goes first, so that index 2 still names the intended row for the second call.
    // Two rows remain while the player's position is still 3.
    pitch.removeRow (3);
    pitch.removeRow (2);
    rig->rebuildAndTake (pitch);

    rig->player.advanceLists();
    EXPECT_EQ (rig->player.getCurrentPitchIndex(), 0) << "restarted by its list rule (next: the first row)";
    ASSERT_NE (rig->player.getPitchSteps().recordAt (rig->player.getCurrentPitchIndex()), nullptr);
    EXPECT_EQ (rig->player.getCurrentSampleIndex(), 0) << "the other lists wrapped as usual";
}

TEST_F (PlayerAdvance, AListEmptiedByAnEditIsNotAdvanced)
{
    rig->player.advanceLists();

    auto& effects = rig->controller.getEffectListState();
    while (effects.getNumRows() > 0)
        effects.getState().removeChild (0, nullptr);
    // The rows were taken straight out of the state tree, so the list's row index is rebuilt
    // before the player's steps are made from it.
    effects.rebuildRowIndex();
    rig->rebuildAndTake (effects);

    rig->player.advanceLists();
    // The effect position keeps the 0 from the first advance while the other four lists move to
    // row 1.
    EXPECT_EQ (positions(), (std::vector<int> { 1, 1, 0, 1, 1 }));
    // Position 0 looks valid but names nothing in an empty list, so code that fetches the record
    // has to handle a null.
    EXPECT_EQ (rig->player.getEffectSteps().recordAt (0), nullptr);
}

} // namespace
