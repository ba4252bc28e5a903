// Modulation rows: how a source menu index is stored, and which of depth,
// step and range each kind of destination keeps, with its defaults.

#include "model/ModulationState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vxm;

namespace
{
// Gives each test an empty matrix with the state over it. Tests read the tree directly to see what
// is stored and use the state's getters to see how it is read back.
struct ModulationFixture : public ::testing::Test
{
    juce::UndoManager undoManager;
    juce::ValueTree tree { IDs::Modulation };
    ModulationState modulation { tree, &undoManager };

    // Returns a handle to the stored row, not a copy, so later edits through the state show up in
    // it.
    juce::ValueTree freshRow()
    {
        modulation.addDestination();
        return tree.getChild (modulation.getNumDestinations() - 1);
    }
};

// The destination kinds, written out as ranges the way the matrix groups them.
enum class Kind { none, global, perStep, globalPitch, stepPitch, globalStartOffset, stepStartOffset };

// The four special ids are settled first, then two lists of inclusive ranges. An id found in
// neither fails the test without stopping it and counts as none.
Kind expectedKind (int id)
{
    if (id == 0) return Kind::none;
    if (id == 1) return Kind::globalPitch;
    if (id == 2) return Kind::stepPitch;
    if (id == 72) return Kind::globalStartOffset;
    if (id == 73) return Kind::stepStartOffset;

    const std::pair<int, int> perStep[] = { { 4, 4 }, { 6, 6 }, { 8, 8 }, { 10, 10 }, { 14, 14 }, { 24, 28 }, { 34, 38 },
                                            { 44, 48 }, { 53, 56 }, { 78, 81 }, { 86, 86 }, { 88, 88 }, { 90, 90 } };
    for (const auto& [first, last] : perStep)
        if (id >= first && id <= last)
            return Kind::perStep;

    const std::pair<int, int> global[] = { { 3, 3 }, { 5, 5 }, { 7, 7 }, { 9, 9 }, { 11, 13 }, { 15, 23 }, { 29, 33 },
                                           { 39, 43 }, { 49, 52 }, { 57, 71 }, { 74, 77 }, { 82, 85 }, { 87, 87 },
                                           { 89, 89 }, { 91, 91 } };
    for (const auto& [first, last] : global)
        if (id >= first && id <= last)
            return Kind::global;

    ADD_FAILURE() << "id " << id << " is in neither table";
    return Kind::none;
}
} // namespace

TEST_F (ModulationFixture, ANewRowHasOnlyASourceTypeOfNone)
{
    const auto row = freshRow();

    // Only the type is stored, so the zeros from the getters below stand for absent properties.
    EXPECT_EQ (row.getType(), IDs::Destination);
    EXPECT_EQ (row.getNumProperties(), 1);
    EXPECT_EQ (row.getProperty (IDs::type), juce::var (0));
    EXPECT_EQ (modulation.getSource (0), 0);
    EXPECT_EQ (modulation.getDestination (0), 0);
    EXPECT_EQ (modulation.getDepth (0), 0.0f);
}

TEST_F (ModulationFixture, SourceMenuIndexIsStoredAsTypeAndNumber)
{
    struct Case
    {
        int source, type, lfo, macro; // 0: the property is absent
    };

    // Menu entries 1 to 5 are LFOs, 6 to 9 macros 1 to 4, and 10 to 12 have a type but no number.
    // Entry 7 is thus stored as type 2 with macro 2.
    const Case cases[] = {
        { 0, 0, 0, 0 },  { 1, 1, 1, 0 },  { 5, 1, 5, 0 },  { 6, 2, 0, 1 },  { 7, 2, 0, 2 },
        { 9, 2, 0, 4 },  { 10, 3, 0, 0 }, { 11, 4, 0, 0 }, { 12, 5, 0, 0 },
    };

    auto row = freshRow();

    // Each case starts from the previous one's properties, so leftovers would show.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.source);
            modulation.setSource (0, c.source);

            EXPECT_EQ ((int) row.getProperty (IDs::type), c.type);
            EXPECT_EQ (modulation.getSourceType (0), c.type);
            // Changing the kind of source must remove the other kind's number and not just leave
            // it unread.
            EXPECT_EQ (row.hasProperty (IDs::lfo_num), c.lfo != 0);
            EXPECT_EQ (row.hasProperty (IDs::macro_num), c.macro != 0);
            EXPECT_EQ (modulation.getLfoNumber (0), c.lfo);
            EXPECT_EQ (modulation.getMacroNumber (0), c.macro);
            EXPECT_EQ (modulation.getSource (0), c.source);
        }
    }
}

TEST_F (ModulationFixture, SourcesOutsideTheMenuChangeNothing)
{
    freshRow();
    modulation.setSource (0, 3);
    modulation.setDestination (0, 4);
    // A deep copy; a plain handle would change along with the tree and always match.
    const auto before = tree.createCopy();

    // 13 is the first value past the menu and -1 the first below it.
    for (const int source : { 13, -1, 1000 })
    {
        modulation.setSource (0, source);
        EXPECT_TRUE (tree.isEquivalentTo (before)) << source;
    }
}

TEST_F (ModulationFixture, ASourceChangeLeavesTheDestinationAlone)
{
    freshRow();
    // Step pitch is the kind that stores all six properties compared below, so none of the checks
    // is empty.
    modulation.setDestination (0, 2);
    modulation.setDepth (0, 0.4f);
    const auto destination = tree.getChild (0).createCopy();

    modulation.setSource (0, 8);

    for (const auto* property : { &IDs::dest_id, &IDs::dest_step, &IDs::depth, &IDs::range_min, &IDs::range_max, &IDs::quantise })
        EXPECT_EQ (tree.getChild (0).getProperty (*property), destination.getProperty (*property)) << property->toString();
}

TEST_F (ModulationFixture, MissingSourceNumbersReadAsTheFirst)
{
    auto row = freshRow();
    // Written straight to the tree, because setSource would add the number too. Without it type 1
    // reads as LFO 1, menu entry 1, and type 2 as macro 1, entry 6. The unknown type 9 reads as no
    // source.
    row.setProperty (IDs::type, 1, nullptr);
    EXPECT_EQ (modulation.getSource (0), 1);

    row.setProperty (IDs::type, 2, nullptr);
    EXPECT_EQ (modulation.getSource (0), 6);

    row.setProperty (IDs::type, 9, nullptr);
    EXPECT_EQ (modulation.getSource (0), 0);
}

TEST_F (ModulationFixture, EachDestinationKindKeepsItsOwnProperties)
{
    for (int id = 0; id <= 91; ++id)
    {
        SCOPED_TRACE (id);
        const auto kind = expectedKind (id);
        auto row = freshRow();
        // Menu entry 2 is an LFO, so the row holds type and lfo_num before the destination is set.
        // Rows pile up over the loop, hence the index of the last one.
        modulation.setSource (modulation.getNumDestinations() - 1, 2);

        modulation.setDestination (modulation.getNumDestinations() - 1, id);

        // Start offsets are the only real destinations that get no depth.
        const bool hasDepth = kind == Kind::global || kind == Kind::perStep || kind == Kind::globalPitch || kind == Kind::stepPitch;
        const bool hasStep = kind == Kind::perStep || kind == Kind::stepPitch || kind == Kind::stepStartOffset;
        const bool isPitch = kind == Kind::globalPitch || kind == Kind::stepPitch;
        const bool hasRange = isPitch || kind == Kind::globalStartOffset || kind == Kind::stepStartOffset;

        EXPECT_EQ ((int) row.getProperty (IDs::dest_id), id);
        EXPECT_EQ (row.hasProperty (IDs::depth), hasDepth);
        EXPECT_EQ (row.hasProperty (IDs::dest_step), hasStep);
        EXPECT_EQ (row.hasProperty (IDs::range_min), hasRange);
        EXPECT_EQ (row.hasProperty (IDs::range_max), hasRange);
        EXPECT_EQ (row.hasProperty (IDs::quantise), hasRange);
        // The exact count shows properties no check names. Step pitch has 3 + 1 + 1 + 3 = 8, a
        // step start offset 3 + 0 + 1 + 3 = 7.
        EXPECT_EQ (row.getNumProperties(), 3 + (hasDepth ? 1 : 0) + (hasStep ? 1 : 0) + (hasRange ? 3 : 0)); // type, lfo_num, dest_id

        if (hasDepth)
            EXPECT_EQ (row.getProperty (IDs::depth), juce::var (1.0));
        if (hasStep)
            EXPECT_EQ ((int) row.getProperty (IDs::dest_step), -1);
        if (hasRange)
        {
            EXPECT_EQ (row.getProperty (IDs::range_min), juce::var (isPitch ? -12 : 0));
            EXPECT_EQ (row.getProperty (IDs::range_max), juce::var (isPitch ? 12 : 1));
            // Checked apart, since a var holding an int also equals one holding the same value as
            // a double.
            EXPECT_TRUE (row.getProperty (IDs::range_min).isInt());
            EXPECT_EQ (row.getProperty (IDs::quantise), juce::var (false));
        }
    }
}

// Each case sets a first destination, edits the row and sets a second. A property the new kind
// uses is kept if present and filled with its default if not; one it does not use is removed. An
// unknown id skips all of this and is only stored.
TEST_F (ModulationFixture, SwitchingDestinationKeepsWhatBothKindsShare)
{
    struct Case
    {
        const char* what;
        std::vector<int> destinations;
        std::function<void (ModulationState&)> editBetween; // after the first destination
        std::map<juce::String, juce::var> expected;         // properties besides type and dest_id
    };

    // Moving from 1 to 72 keeps -12 to 12 instead of the start offset's own 0 to 1, because the
    // range is already there. Depths are written as (double) 0.3f since the state widens a float,
    // and that differs from the double 0.3.
    const Case cases[] = {
        { "per step to global keeps depth, drops step", { 4, 3 }, [] (ModulationState& m) { m.setDepth (0, 0.5f); },
          { { "depth", (double) 0.5f } } },
        { "per step to per step keeps the step", { 4, 90 }, [] (ModulationState& m) { m.setDestinationStep (0, 152); },
          { { "depth", 1.0 }, { "dest_step", 152 } } },
        { "depth set before becoming step pitch", { 3, 2 }, [] (ModulationState& m) { m.setDepth (0, 0.3f); },
          { { "depth", (double) 0.3f }, { "dest_step", -1 }, { "range_min", -12 }, { "range_max", 12 }, { "quantise", false } } },
        { "global start offset drops depth", { 4, 72 }, [] (ModulationState&) {},
          { { "range_min", 0 }, { "range_max", 1 }, { "quantise", false } } },
        { "pitch range survives a move to a start offset", { 1, 72 }, [] (ModulationState&) {},
          { { "range_min", -12 }, { "range_max", 12 }, { "quantise", false } } },
        { "an edited range survives the move back", { 72, 1 }, [] (ModulationState& m) { m.setRangeMin (0, 0.25f); },
          { { "depth", 1.0 }, { "range_min", 0.25 }, { "range_max", 1 }, { "quantise", false } } },
        { "step start offset keeps the step", { 2, 73 }, [] (ModulationState& m) { m.setDestinationStep (0, 50); },
          { { "dest_step", 50 }, { "range_min", -12 }, { "range_max", 12 }, { "quantise", false } } },
        { "none keeps only the source", { 2, 0 }, [] (ModulationState& m) { m.setDepth (0, 0.7f); }, {} },
        { "an unknown id is stored and nothing else changes", { 4, 95 }, [] (ModulationState&) {},
          { { "depth", 1.0 }, { "dest_step", -1 } } },
        { "a negative id likewise", { 2, -3 }, [] (ModulationState&) {},
          { { "depth", 1.0 }, { "dest_step", -1 }, { "range_min", -12 }, { "range_max", 12 }, { "quantise", false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the last case's row, so the new one is at index 0, where the edits go.
        tree.removeAllChildren (nullptr);
        auto row = freshRow();

        modulation.setDestination (0, c.destinations[0]);
        c.editBetween (modulation);
        modulation.setDestination (0, c.destinations[1]);

        EXPECT_EQ ((int) row.getProperty (IDs::dest_id), c.destinations[1]);
        // The 2 are type and dest_id; no source is set here, so there is no LFO or macro number.
        // Step pitch gives 5 + 2 = 7.
        EXPECT_EQ (row.getNumProperties(), (int) c.expected.size() + 2);

        for (const auto& [name, value] : c.expected)
            EXPECT_EQ (row.getProperty (juce::Identifier (name)).toString(), value.toString()) << name;
    }
}

TEST_F (ModulationFixture, ValuesAreStoredAsGivenForAnyDestination)
{
    // The row has no destination yet, and the setters store their values all the same: they do not
    // check the kind of destination or clamp to a range.
    freshRow();
    modulation.setDepth (0, -0.75f);
    modulation.setRangeMin (0, -24.0f);
    modulation.setRangeMax (0, 3.5f);
    modulation.setDestinationStep (0, 203);

    EXPECT_EQ (modulation.getDepth (0), -0.75f);
    EXPECT_EQ (modulation.getRangeMin (0), -24.0f);
    EXPECT_EQ (modulation.getRangeMax (0), 3.5f);
    EXPECT_EQ (modulation.getDestinationStep (0), 203);
    // The depth arrives as a float and is stored as a double.
    EXPECT_TRUE (tree.getChild (0).getProperty (IDs::depth).isDouble());
}

TEST_F (ModulationFixture, RowsAreRemovedByPositionAndMissingRowsAreIgnored)
{
    // Sources 1, 2 and 3 mark the rows, so the survivors can be told apart after the removal.
    for (int i = 0; i < 3; ++i)
    {
        freshRow();
        modulation.setSource (i, i + 1);
    }

    // Takes out the row with source 2, and the one with source 3 moves up to position 1. The calls
    // for position 5 then find no row and must neither add nor change one.
    modulation.removeDestination (1);
    modulation.removeDestination (5);
    modulation.setSource (5, 3);
    modulation.setDestination (5, 4);

    ASSERT_EQ (modulation.getNumDestinations(), 2);
    EXPECT_EQ (modulation.getSource (0), 1);
    EXPECT_EQ (modulation.getSource (1), 3);
    EXPECT_EQ (modulation.getDestination (5), 0);
    EXPECT_EQ (modulation.getDepth (5), 0.0f);
    // A missing row reads as step 0, unlike a new per-step row, which holds -1.
    EXPECT_EQ (modulation.getDestinationStep (5), 0);
}
