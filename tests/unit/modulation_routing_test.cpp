// The modulation routing: which slot and range each destination id feeds, the
// sums the audio loop and note setup ask for, per-step routes that follow their
// row through list edits, and the lock-free hand-over of the table.

#include "engine/ModulationRouting.h"
#include "engine/Parameters.h"
#include "engine/VoiceInserts.h"
#include "model/AmplitudeListState.h"
#include "model/ModulationState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

using namespace vxm;
using Modulation::Slot;

namespace
{
// Source menu indices, as the matrix rows take them.
constexpr int lfo1Menu = 1, lfo2Menu = 2, macro1Menu = 6, velocityMenu = 10, modWheelMenu = 11, pitchBendMenu = 12;

/** A matrix, its sources held at chosen values, and the routing over them. */
struct RoutingRig
{
    // Members are built in declaration order, so the undo manager and the tree must stand above
    // the modulation state that is constructed from them.
    juce::UndoManager undoManager;
    juce::ValueTree modulationTree { IDs::Modulation };
    // A ValueTree is a shared handle, so rows added through this state are the ones rebuildAndTake
    // later reads from modulationTree.
    ModulationState modulation { modulationTree, &undoManager };

    Parameters parameters;
    // A ParameterLayout owns the parameter objects put into it, so it stays a member for as long
    // as setMacro writes through the raw macro pointers.
    juce::AudioProcessorValueTreeState::ParameterLayout layout = parameters.createParameterLayout();
    // These three are handed to the routing by address, so a test changes a source by plain
    // assignment, even after the rig is built.
    double velocity = 1.0;
    float modWheel = 0.0f;
    float pitchBend = 0.0f;

    ModulationRouting routing;

    // The routing holds pointers to this rig's own members, so a rig must stay where it was built:
    // a copy would still read the first rig's values.
    RoutingRig() { routing.setSources ({ &parameters, &velocity, &modWheel, &pitchBend }); }

    /** An LFO held still at a value: no depth, all offset. */
    void setLfo (int lfo, double value)
    {
        // LFOs count from 1 in the matrix and from 0 in getLfo, so setLfo (2, x) reaches generator
        // 1.
        auto& generator = parameters.getLfo (lfo - 1).lfo;
        generator.setAmount (0.0);
        generator.setOffset (value);
    }

    void setMacro (int macro, float value)
    {
        // The macro number must be 1 to 4, since it indexes this array after 1 is taken off.
        juce::AudioParameterFloat* const macros[] = { parameters.macro1, parameters.macro2, parameters.macro3, parameters.macro4 };
        *macros[macro - 1] = value;
    }

    /** Adds a matrix row through the modulation state; returns its index. */
    int addRoute (int sourceMenu, int destination)
    {
        // The new row is the last one, so its index is the count less one. The depth is left as
        // the destination sets it up: a start offset has none, which one of the sum cases relies
        // on.
        modulation.addDestination();
        const int index = modulation.getNumDestinations() - 1;
        modulation.setSource (index, sourceMenu);
        modulation.setDestination (index, destination);
        return index;
    }

    // As above, then stores a depth. It also gives a start offset row the depth it does not get by
    // itself.
    int addRoute (int sourceMenu, int destination, float depth)
    {
        const int index = addRoute (sourceMenu, destination);
        modulation.setDepth (index, depth);
        return index;
    }

    // Plays both sides of the hand-over on one thread: the message thread's rebuild, then the
    // audio thread's take. Sums read the taken table, so a matrix edit shows only after another
    // call. With the default empty lists a step route finds no row and gets position -1. A failed
    // assertion here leaves only this helper, not the calling test.
    void rebuildAndTake (const RoutingLists& lists = {})
    {
        routing.rebuild (modulationTree, lists);
        ASSERT_TRUE (routing.takePending());
    }

    // Takes the slot first and the row second, the reverse of getModulation, and passes true for
    // the table being present.
    double sum (int slot, int rowIndex) const { return routing.getModulation (rowIndex, true, slot); }
};

// Joins the rig to gtest for the TEST_F cases. The table-driven tests build a bare RoutingRig for
// each case instead, so that no routes carry over from one case to the next.
struct RoutingFixture : public ::testing::Test, public RoutingRig
{
};

//==============================================================================
// Every destination id lands in the slot the matrix promises, with its range,
// its step resolved in its own list, and global ids applying to every row.

/** A list whose row ids are unique to it: list n holds ids n * 1000 + position. */
struct MarkedList
{
    juce::ValueTree tree;
    ListStateBase state;

    // List 2 holds ids 2000 to 2005. Six rows are enough for position 5, the highest the
    // destination test asks for.
    MarkedList (const juce::Identifier& type, int listNumber) : tree (type), state (tree, nullptr)
    {
        for (int position = 0; position < 6; ++position)
        {
            juce::ValueTree row (IDs::Row);
            row.setProperty (IDs::row_id, listNumber * 1000 + position, nullptr);
            tree.appendChild (row, nullptr);
        }

        // The rows went straight into the tree and not through the state, so its index of row ids
        // is rebuilt before a lookup is made.
        state.rebuildRowIndex();
    }
};

// The order matters: each value is the number its MarkedList is built with and also the position
// of the row looked up in it. For filter, 4, that is id 4004 at position 4.
enum class ListOf { none, sample, amplitude, effect, filter, pitch };

struct ExpectedDestination
{
    int slot = -1;
    ListOf list = ListOf::none;
    bool global = true;
    float range = 0.0f; // half range; symmetric about 0
};

/** The destination table, written from the matrix's own grouping. */
std::map<int, ExpectedDestination> expectedDestinations()
{
    // A map keeps one entry per id, so an id written twice below would leave the size short of 91
    // and stop the test that uses it.
    std::map<int, ExpectedDestination> expected;

    // Enters a global id and, when stepId is above 0, its per-step twin, both with the same slot,
    // list and range. The fourth pair below makes ids 7 and 8 share slot 3; a stepId of -1 enters
    // the global id alone.
    const auto pair = [&] (int globalId, int stepId, int slot, ListOf list, float range)
    {
        expected[globalId] = { slot, list, true, range };

        if (stepId > 0)
            expected[stepId] = { slot, list, false, range };
    };

    pair (1, 2, 0, ListOf::pitch, 0.0f); // range from the row
    pair (3, 4, 1, ListOf::amplitude, 1.0f);
    pair (5, 6, 2, ListOf::filter, 70.0f);
    pair (7, 8, 3, ListOf::filter, 1.0f);
    pair (9, 10, 4, ListOf::effect, 1.0f);
    pair (11, -1, 5, ListOf::none, 5000.0f);
    pair (12, -1, 6, ListOf::none, 0.55f);
    pair (13, 14, 7, ListOf::effect, 1.0f);
    pair (15, -1, 8, ListOf::none, 1.0f);
    pair (16, -1, 9, ListOf::none, 1.0f);
    pair (17, -1, 10, ListOf::none, 1.0f);
    pair (18, -1, 11, ListOf::none, 1.0f);
    // Here the global id is the higher of the two. The same goes for 89 and 88, 87 and 86, and the
    // insert pairs from 82 to 85, so the order of two ids does not tell which one is global.
    pair (91, 90, 12, ListOf::effect, 1.0f);

    // Five stages for each of three lists fill ids 19 to 48 and slots 13 to 27. Stage 2 gives ids
    // 21 and 26 in slot 15, 31 and 36 in slot 20, and 41 and 46 in slot 25.
    for (int stage = 0; stage < 5; ++stage)
    {
        pair (19 + stage, 24 + stage, 13 + stage, ListOf::amplitude, 1.0f);
        pair (29 + stage, 34 + stage, 18 + stage, ListOf::pitch, 1.0f);
        pair (39 + stage, 44 + stage, 23 + stage, ListOf::filter, 1.0f);
    }

    pair (49, 53, 28, ListOf::sample, 1.0f);
    pair (50, 54, 29, ListOf::sample, 1500.0f);
    pair (51, 55, 30, ListOf::sample, 0.5f);
    pair (52, 56, 31, ListOf::sample, 100.0f);
    pair (72, 73, 32, ListOf::sample, 0.0f); // 0 ... 1, checked apart
    pair (89, 88, 33, ListOf::sample, 1.0f);

    const float speedRanges[] = { 7.5f, 15.0f, 60.0f, 150.0f, 450.0f };

    // Each LFO takes three ids and three slots in a row, and only the first range differs between
    // LFOs. The last one, lfo 4, gets ids 69 to 71 and slots 46 to 48.
    for (int lfo = 0; lfo < 5; ++lfo)
    {
        pair (57 + 3 * lfo, -1, 34 + 3 * lfo, ListOf::none, speedRanges[lfo]);
        pair (58 + 3 * lfo, -1, 35 + 3 * lfo, ListOf::none, 100.0f);
        pair (59 + 3 * lfo, -1, 36 + 3 * lfo, ListOf::none, 25000.0f);
    }

    pair (74, -1, 49, ListOf::none, 70.0f);
    pair (75, -1, 50, ListOf::none, 1.0f);
    pair (76, -1, 51, ListOf::none, 5.5f);
    pair (77, -1, 52, ListOf::none, 1.0f);
    pair (82, 78, 53, ListOf::sample, 1.0f);
    pair (83, 79, 54, ListOf::sample, 1.0f);
    // The slots run against the ids here: 85 comes before 84. Working the slot out from the id
    // would swap the two inserts.
    pair (85, 81, 55, ListOf::sample, 1.0f); // delay insert
    pair (84, 80, 56, ListOf::sample, 1.0f); // reverb insert
    pair (87, 86, 57, ListOf::sample, 1.0f);

    return expected;
}

// Puts one row per known id into a single matrix, rebuilds once, then looks each route up in the
// slot the expected table names and compares source, scope, depth, position and range.
TEST_F (RoutingFixture, EveryDestinationIdFeedsItsSlotWithItsRange)
{
    // The numbers given here must match the ListOf values, because markedRowOf works out its row
    // ids from them.
    MarkedList sample (IDs::SampleList, 1), amplitude (IDs::AmplitudeList, 2), effect (IDs::EffectList, 3),
        filter (IDs::FilterList, 4), pitch (IDs::PitchList, 5);
    const RoutingLists lists { &sample.state, &amplitude.state, &effect.state, &filter.state, &pitch.state };

    // Each row names position n of list n, an id no other list bears, so a
    // lookup in the wrong list gives -1 and a wrong position shows.
    const auto markedRowOf = [] (ListOf list) { return (int) list * 1000 + (int) list; };

    const auto expected = expectedDestinations();
    // Stops here if the table has a gap or a doubled id, since expected.at in the loop below would
    // throw for a missing one.
    ASSERT_EQ (expected.size(), 91u);

    for (int id = 1; id <= 91; ++id)
    {
        const int index = addRoute (lfo1Menu, id, 1.0f);
        // Set on global rows too. A destination without a list gets id 0, which no marked list
        // bears, so its route must come out at position -1.
        modulation.setDestinationStep (index, markedRowOf (expected.at (id).list));

        // Pitch routes must take this lopsided range from the row, while the start offsets must
        // ignore it and keep 0 to 1. A symmetric range would not show a swapped minimum and
        // maximum.
        if (id == 1 || id == 2 || id == 72 || id == 73)
        {
            modulation.setRangeMin (index, -3.0f);
            modulation.setRangeMax (index, 5.0f);
        }
    }

    // Rows that feed nothing: no destination, and ids past the table.
    addRoute (lfo1Menu, 0, 1.0f);
    // 92 is the first id past the table and -1 lies below it. Both are stored in their rows all
    // the same, so it is the rebuild that has to drop them.
    addRoute (lfo1Menu, 92, 1.0f);
    addRoute (lfo1Menu, -1, 1.0f);

    rebuildAndTake (lists);

    // The total over all slots catches a route added twice or put in an extra slot, which the
    // lookup by id below would miss.
    size_t routes = 0;

    for (const auto& slotRoutes : routing.getCurrentTable()->slots)
        routes += slotRoutes.size();

    EXPECT_EQ (routes, 91u) << "unknown ids append nothing, every known id exactly one route";

    for (const auto& [id, destination] : expected)
    {
        SCOPED_TRACE ("destination id " + std::to_string (id));

        const auto& slotRoutes = routing.getCurrentTable()->slots[(size_t) destination.slot];
        // A slot can hold both a global and a step route, so the search goes by destination id and
        // not by place.
        const auto found = std::find_if (slotRoutes.begin(), slotRoutes.end(),
                                          [id = id] (const Route& route) { return route.destination == id; });
        ASSERT_NE (found, slotRoutes.end());

        // 1 is the source id of LFO 1, which each of these rows uses.
        EXPECT_EQ (found->source, 1);
        EXPECT_EQ (found->allSteps, destination.global);
        EXPECT_EQ (found->depth, 1.0f);

        // A step route must point at the named row: id 3003 in the effect list gives position 3. A
        // global route with a list has no check on its position, since allSteps already makes it
        // count everywhere.
        if (! destination.global)
            EXPECT_EQ (found->stepIndex, (int) destination.list) << "the named row's position in its own list";
        else if (destination.list == ListOf::none)
            EXPECT_EQ (found->stepIndex, -1);

        if (id == 1 || id == 2)
        {
            EXPECT_EQ (found->rangeMin, -3.0f);
            EXPECT_EQ (found->rangeMax, 5.0f);
        }
        else if (id == 72 || id == 73)
        {
            EXPECT_EQ (found->rangeMin, 0.0f) << "the stored range does not count for the start offset";
            EXPECT_EQ (found->rangeMax, 1.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (found->rangeMin, -destination.range);
            EXPECT_FLOAT_EQ (found->rangeMax, destination.range);
        }

        // The lookup table by id must name the same slot the rebuild used, as the two are read
        // separately.
        const auto* info = Modulation::findDestination (id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->slot, destination.slot);
    }

    EXPECT_EQ (Modulation::findDestination (0), nullptr);
    EXPECT_EQ (Modulation::findDestination (92), nullptr);
}

TEST (ModulationDestinations, ShortNamesAndInsertSlots)
{
    // EXPECT_STREQ compares each character, so the uneven dots and spaces in these names are part
    // of what is checked.
    const std::pair<int, const char*> names[] = {
        { 1, "Global pitch" }, { 18, "Reverb freeze" }, { 20, "Amp.Hld. Global" }, { 30, "Pitch.Hld Global" },
        { 34, "Pitch.Att Step" }, { 48, "Filt.Rel Step" }, { 73, "Start Offset Step" }, { 80, "Reverb Ins. Size" },
        { 87, "GblbCrush Freq" }, { 91, "Plate Send Glbl" }
    };

    for (const auto& [id, name] : names)
        EXPECT_STREQ (Modulation::findDestination (id)->shortName, name) << id;

    // Types 3 and 4 map to 56 and 55, out of running order, so the slot cannot be had by adding 52
    // to the type. Types outside 1 to 5 give -1, which the sums read as no slot.
    EXPECT_EQ (insertModulationSlot (1), 53);
    EXPECT_EQ (insertModulationSlot (2), 54);
    EXPECT_EQ (insertModulationSlot (3), 56);
    EXPECT_EQ (insertModulationSlot (4), 55);
    EXPECT_EQ (insertModulationSlot (5), 57);
    EXPECT_EQ (insertModulationSlot (0), -1);
    EXPECT_EQ (insertModulationSlot (6), -1);
}

// A source id packs type and number into one int: an LFO gives its own number, a macro 1000 plus
// its number, and types 3 to 5 give 2000 to 2002. 0 means the row has no usable source.
TEST (ModulationDestinations, SourceIdOfARow)
{
    // A negative number leaves its property out, so a row can be built with just what its type
    // needs.
    const auto rowWith = [] (int type, int lfo, int macro)
    {
        juce::ValueTree row (IDs::Destination);
        row.setProperty (IDs::type, type, nullptr);

        if (lfo >= 0)
            row.setProperty (IDs::lfo_num, lfo, nullptr);

        if (macro >= 0)
            row.setProperty (IDs::macro_num, macro, nullptr);

        return row;
    };

    EXPECT_EQ (Modulation::getSourceId (rowWith (0, -1, -1)), 0);
    EXPECT_EQ (Modulation::getSourceId (rowWith (1, 3, -1)), 3);
    EXPECT_EQ (Modulation::getSourceId (rowWith (2, -1, 4)), 1004);
    EXPECT_EQ (Modulation::getSourceId (rowWith (3, -1, -1)), 2000);
    EXPECT_EQ (Modulation::getSourceId (rowWith (4, -1, -1)), 2001);
    EXPECT_EQ (Modulation::getSourceId (rowWith (5, -1, -1)), 2002);
    // Type 6 is unknown, so the result is 0 even though both numbers are there. The row after it
    // has no type at all and gives the same.
    EXPECT_EQ (Modulation::getSourceId (rowWith (6, 2, 2)), 0);
    EXPECT_EQ (Modulation::getSourceId (juce::ValueTree (IDs::Destination)), 0);
}

//==============================================================================
// The sums, each case a small matrix, its sources' values and the expected result.

TEST_F (RoutingFixture, NoSumBeforeTheFirstTable)
{
    // The sources and rows are set before any table exists, so the zeros below come from the
    // missing table and not from a silent source.
    setLfo (1, 1.0);
    addRoute (lfo1Menu, Modulation::globalPan, 1.0f);
    addRoute (lfo1Menu, Modulation::globalPitch, 1.0f);

    EXPECT_FALSE (routing.hasTable());
    EXPECT_FALSE (routing.hasRoutes());
    EXPECT_EQ (sum (Slot::pan, 0), 0.0);
    EXPECT_EQ (routing.getPitchModulation (0), 0.0);

    routing.rebuild (modulationTree, {});
    EXPECT_EQ (sum (Slot::pan, 0), 0.0) << "a finished rebuild is not read before the audio thread takes it";

    ASSERT_TRUE (routing.takePending());
    EXPECT_TRUE (routing.hasTable());
    EXPECT_TRUE (routing.hasRoutes());
    EXPECT_DOUBLE_EQ (sum (Slot::pan, 0), 1.0);
    // The row keeps the default pitch range of -12 to 12 and depth 1, so an LFO at 1 reaches the
    // top, 12.
    EXPECT_DOUBLE_EQ (routing.getPitchModulation (0), 12.0);
    EXPECT_EQ (routing.getModulation (0, false, Slot::pan), 0.0) << "table present false reads nothing";
    // Slots just outside either end, -1 and numSlots, give 0 instead of reading past the slot
    // array.
    EXPECT_EQ (sum (-1, 0), 0.0);
    EXPECT_EQ (sum (Slot::numSlots, 0), 0.0);

    // A matrix emptied again: a table, but nothing in it.
    modulationTree.removeAllChildren (nullptr);
    // hasTable and hasRoutes part ways here: once a table is taken, an empty matrix still counts
    // as a table.
    routing.rebuild (modulationTree, {});
    ASSERT_TRUE (routing.takePending());
    EXPECT_TRUE (routing.hasTable());
    EXPECT_FALSE (routing.hasRoutes());
}

TEST (ModulationSums, GeneralSumOfEachCase)
{
    // A case changes a rig through setUp and names one question to ask it: the sum of a slot at a
    // row, where -1 stands for no current row.
    struct Case
    {
        const char* what;
        std::function<void (RoutingRig&)> setUp;
        int slot;
        int rowIndex;
        double expected;
    };

    // A route adds the middle of its range plus depth times half range times source value. Cutoff:
    // 0.4 * 70 * -0.5 = -14. Global drive: 1 * 5.5 * -0.5 = -2.75. The start offset runs from 0 to
    // 1, so its middle is 0.5: without depth it adds just that, and two such routes add 1.
    const Case cases[] = {
        { "two pan routes at +1 and -1 cancel",
          [] (RoutingRig& f) { f.setLfo (1, 0.8); f.addRoute (lfo1Menu, 3, 1.0f); f.addRoute (lfo1Menu, 3, -1.0f); },
          Slot::pan, 0, 0.0 },
        { "half depth at half the LFO adds a quarter",
          [] (RoutingRig& f) { f.setLfo (1, 0.5); f.addRoute (lfo1Menu, 3, 0.5f); },
          Slot::pan, 2, 0.25 },
        { "a symmetric range adds depth times half range times value",
          [] (RoutingRig& f) { f.setLfo (2, -0.5); f.addRoute (lfo2Menu, Modulation::laneCutoff, 0.4f); },
          Slot::cutoff, 0, -14.0 },
        { "delay time reaches 5000 ms",
          [] (RoutingRig& f) { f.setLfo (1, 1.0); f.addRoute (lfo1Menu, Modulation::delayTime, 1.0f); },
          Slot::delayTime, 0, 5000.0 },
        { "a macro on the global drive",
          [] (RoutingRig& f) { f.setMacro (1, -0.5f); f.addRoute (macro1Menu, Modulation::globalFilterDrive, 1.0f); },
          Slot::globalDrive, -1, -2.75 },
        { "velocity as a plain source",
          [] (RoutingRig& f) { f.velocity = 0.5; f.addRoute (velocityMenu, Modulation::globalReverbSend, 1.0f); },
          Slot::reverbSend, 0, 0.5 },
        { "the mod wheel",
          [] (RoutingRig& f) { f.modWheel = 0.25f; f.addRoute (modWheelMenu, Modulation::lfo3Amount, 1.0f); },
          Slot::ofLfoAmount (3), 0, 25.0 },
        { "the pitch bend",
          [] (RoutingRig& f) { f.pitchBend = -1.0f; f.addRoute (pitchBendMenu, Modulation::fluxStep, 0.5f); },
          Slot::flux, -1, -50.0 },
        { "a start offset without depth adds half whatever its source",
          [] (RoutingRig& f) { f.setLfo (1, -1.0); f.addRoute (lfo1Menu, Modulation::startOffsetGlobal); },
          Slot::startOffset, 0, 0.5 },
        { "a start offset at depth 1 with the LFO at -1 adds nothing",
          [] (RoutingRig& f)
          {
              // The inner call adds the row without a depth and returns its index, which setDepth
              // then uses. The sum is 0.5 + 1 * 0.5 * -1 = 0.
              f.setLfo (1, -1.0);
              f.modulation.setDepth (f.addRoute (lfo1Menu, Modulation::startOffsetGlobal), 1.0f);
          },
          Slot::startOffset, 0, 0.0 },
        { "two start offsets each add their own middle",
          [] (RoutingRig& f) { f.addRoute (lfo1Menu, 72); f.addRoute (macro1Menu, 72); },
          Slot::startOffset, 0, 1.0 },
        { "a row without a source routes nothing",
          [] (RoutingRig& f) { f.addRoute (0, Modulation::globalPan, 1.0f); },
          Slot::pan, 0, 0.0 },
        { "global and step routes of a slot, asked for the named row",
          [] (RoutingRig& f)
          {
              // Asked for row 3, only the global route counts: 0.1 * 70 = 7. The step route would
              // add 0.2 * 70 = 14, but it sits at position -1.
              f.setLfo (1, 1.0);
              f.addRoute (lfo1Menu, Modulation::laneCutoff, 0.1f);
              f.addRoute (lfo1Menu, Modulation::stepCutoff, 0.2f); // names no row: position -1
          },
          Slot::cutoff, 3, 7.0 },
        { "a step naming no row applies only when the list has no current row",
          [] (RoutingRig& f)
          {
              // No list is passed to the rebuild, so id 9999 resolves to -1. That equals the row
              // asked for, -1, and the route adds 0.5 * 1 * 1 = 0.5.
              f.setLfo (1, 1.0);
              const int index = f.addRoute (lfo1Menu, Modulation::stepPan, 0.5f);
              f.modulation.setDestinationStep (index, 9999);
          },
          Slot::pan, -1, 0.5 },
        { "... and not for any row",
          [] (RoutingRig& f)
          {
              // The same matrix as the case before, asked for row 0: 0 is not -1, so the route is
              // left out.
              f.setLfo (1, 1.0);
              const int index = f.addRoute (lfo1Menu, Modulation::stepPan, 0.5f);
              f.modulation.setDestinationStep (index, 9999);
          },
          Slot::pan, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A new rig per case starts with an empty matrix and a routing without a table.
        RoutingRig fixture;
        c.setUp (fixture);
        fixture.rebuildAndTake();

        // Depths such as 0.4 are floats and not exact, so the sums are compared within a small
        // tolerance.
        EXPECT_NEAR (fixture.sum (c.slot, c.rowIndex), c.expected, 1.0e-5);
    }
}

// Pitch sums treat sources in two ways. Macros and the bend split at 0: upward values scale the
// maximum, downward ones the minimum, so at rest they add nothing. LFOs, velocity and the mod
// wheel sweep the range from end to end, the last two being stretched from 0 ... 1 to -1 ... 1
// first.
TEST (ModulationSums, PitchSumFollowsTheRuleOfEachSource)
{
    struct Case
    {
        const char* what;
        int sourceMenu;
        float rangeMin, rangeMax, depth;
        std::function<void (RoutingRig&)> setSource;
        double expected;
    };

    // Bend at -0.5 on -2 ... 7 gives 0.5 * -2 = -1, where a sweep would give 0.25. The LFO at 0.5
    // on -24 ... 0 gives -12 + 0.5 * 12 = -6, where a split at 0 would give 0. The mod wheel at
    // rest counts as -1: 0.5 * -12 = -6.
    const Case cases[] = {
        { "macro at -0.5 on -12 ... 12", macro1Menu, -12.0f, 12.0f, 1.0f, [] (RoutingRig& f) { f.setMacro (1, -0.5f); }, -6.0 },
        { "macro at +1 on -24 ... 0 does not move up", macro1Menu, -24.0f, 0.0f, 1.0f, [] (RoutingRig& f) { f.setMacro (1, 1.0f); }, 0.0 },
        { "macro at -1 on -24 ... 0", macro1Menu, -24.0f, 0.0f, 0.5f, [] (RoutingRig& f) { f.setMacro (1, -1.0f); }, -12.0 },
        { "bend up on -12 ... 12", pitchBendMenu, -12.0f, 12.0f, 1.0f, [] (RoutingRig& f) { f.pitchBend = 1.0f; }, 12.0 },
        { "bend down on -2 ... 7", pitchBendMenu, -2.0f, 7.0f, 1.0f, [] (RoutingRig& f) { f.pitchBend = -0.5f; }, -1.0 },
        { "velocity 127", velocityMenu, -12.0f, 12.0f, 1.0f, [] (RoutingRig& f) { f.velocity = 127.0 / 127.0; }, 12.0 },
        { "velocity 1", velocityMenu, -12.0f, 12.0f, 1.0f, [] (RoutingRig& f) { f.velocity = 1.0 / 127.0; },
          12.0 * (2.0 / 127.0 - 1.0) },
        { "mod wheel at rest", modWheelMenu, -12.0f, 12.0f, 0.5f, [] (RoutingRig& f) { f.modWheel = 0.0f; }, -6.0 },
        { "mod wheel on an all-negative range", modWheelMenu, -24.0f, 0.0f, 1.0f, [] (RoutingRig& f) { f.modWheel = 1.0f; }, 0.0 },
        { "LFO on an asymmetric range", lfo1Menu, -24.0f, 0.0f, 1.0f, [] (RoutingRig& f) { f.setLfo (1, 0.5); }, -6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        RoutingRig fixture;
        const int index = fixture.addRoute (c.sourceMenu, Modulation::globalPitch, c.depth);
        // Choosing a pitch destination gave the row -12 to 12; the case's own range replaces it
        // before the rebuild reads the row.
        fixture.modulation.setRangeMin (index, c.rangeMin);
        fixture.modulation.setRangeMax (index, c.rangeMax);
        c.setSource (fixture);
        fixture.rebuildAndTake();

        EXPECT_NEAR (fixture.routing.getPitchModulation (0), c.expected, 1.0e-5);
    }
}

TEST_F (RoutingFixture, PitchSumOfAStepRouteOnlyOnItsRow)
{
    juce::ValueTree pitchTree (IDs::PitchList);
    ListStateBase pitchList (pitchTree, nullptr);

    // The ids differ from the positions, so a route that took the id for a position would match no
    // row here.
    for (int id : { 10, 20, 30 })
    {
        juce::ValueTree row (IDs::Row);
        row.setProperty (IDs::row_id, id, nullptr);
        pitchTree.appendChild (row, nullptr);
    }

    pitchList.rebuildRowIndex();

    setMacro (1, 1.0f);
    // Names id 30, which sits at position 2.
    modulation.setDestinationStep (addRoute (macro1Menu, Modulation::stepPitch, 0.5f), 30);
    addRoute (macro1Menu, Modulation::globalPitch, 0.25f);

    // Only the pitch list is needed, because a step pitch route looks its row up there.
    RoutingLists lists;
    lists.pitch = &pitchList;
    rebuildAndTake (lists);

    // At row 2 the step route adds 0.5 * 12 = 6 and the global one 0.25 * 12 = 3. At row 1 only
    // the global 3 is left.
    EXPECT_DOUBLE_EQ (routing.getPitchModulation (2), 6.0 + 3.0);
    EXPECT_DOUBLE_EQ (routing.getPitchModulation (1), 3.0);
}

//==============================================================================
// A per-step route names its row by id; rebuilt after a list edit, it follows
// the row to its new place and goes when the row goes.

TEST_F (RoutingFixture, StepRouteFollowsItsRowThroughMoveAndRemoval)
{
    juce::ValueTree amplitudeTree (IDs::AmplitudeList);
    AmplitudeListState amplitude (amplitudeTree, &undoManager);

    for (int i = 0; i < 3; ++i)
        amplitude.addRow (-1);

    // The list hands out the ids, so the test asks for the one at position 1 instead of assuming a
    // number.
    const int namedRow = amplitude.getRowId (1);
    const RoutingLists lists { nullptr, &amplitude, nullptr, nullptr, nullptr };

    setLfo (1, 1.0);
    modulation.setDestinationStep (addRoute (lfo1Menu, Modulation::stepPan, 0.5f), namedRow);

    // Asks for three rows at once, so a route left behind at its old position shows as well as one
    // missing at the new.
    const auto panAtEachRow = [this]
    {
        return std::vector<double> { sum (Slot::pan, 0), sum (Slot::pan, 1), sum (Slot::pan, 2) };
    };

    rebuildAndTake (lists);
    EXPECT_EQ (panAtEachRow(), (std::vector<double> { 0.0, 0.5, 0.0 }));

    // A route stores the position found at rebuild time, not the id, so each list edit needs
    // another rebuild before the sums follow the row.
    amplitude.moveRow (1, 0);
    ASSERT_EQ (amplitude.getRowId (0), namedRow);
    rebuildAndTake (lists);
    EXPECT_EQ (panAtEachRow(), (std::vector<double> { 0.5, 0.0, 0.0 }));

    amplitude.moveRow (0, 2);
    rebuildAndTake (lists);
    EXPECT_EQ (panAtEachRow(), (std::vector<double> { 0.0, 0.0, 0.5 }));

    // A row added before it moves it on by one.
    amplitude.addRow (0);
    // The named row goes from position 2 to 3, so row 2 must now be silent.
    rebuildAndTake (lists);
    EXPECT_EQ (sum (Slot::pan, 3), 0.5);
    EXPECT_EQ (sum (Slot::pan, 2), 0.0);

    amplitude.removeRow (3);
    ASSERT_EQ (amplitude.getIndexForRowId (namedRow), -1);
    rebuildAndTake (lists);

    // Goes one position past the end, because the removed row was last and its old position, 3, is
    // no longer in the list.
    for (int position = 0; position < amplitude.getNumRows() + 1; ++position)
        EXPECT_EQ (sum (Slot::pan, position), 0.0) << "row " << position;

    // The route is not dropped from the table. It stays at position -1, where it matches no real
    // row but would still count if asked for row -1.
    EXPECT_EQ (routing.getCurrentTable()->slots[Slot::pan].front().stepIndex, -1);
}

//==============================================================================
// The hand-over: the message thread never writes the table the audio thread reads.

/** A matrix whose content tells which rebuild made it: `count` global pan
    routes, every one at depth `generation`. */
void writeGeneration (juce::ValueTree& tree, int generation, int count)
{
    // Writes the properties straight into the tree without undo, so the stress test does not pile
    // up thousands of undo steps.
    tree.removeAllChildren (nullptr);

    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree row (IDs::Destination);
        row.setProperty (IDs::type, 1, nullptr);
        row.setProperty (IDs::lfo_num, 1, nullptr);
        row.setProperty (IDs::dest_id, (int) Modulation::globalPan, nullptr);
        // The generation serves as a tag and goes far beyond a normal depth. It relies on the
        // rebuild copying depth unclamped, and a float holds whole numbers up to 20000 exactly.
        row.setProperty (IDs::depth, (double) generation, nullptr);
        tree.appendChild (row, nullptr);
    }
}

// Reads the tag from the first pan route only, so whether the other routes agree is for the caller
// to check. An empty slot gives -1, below any generation written.
int generationOf (const RoutingTable& table)
{
    const auto& routes = table.slots[Slot::pan];
    return routes.empty() ? -1 : (int) routes.front().depth;
}

TEST (ModulationRoutingHandover, TwoRebuildsBetweenBlocksAndOneWithinABlock)
{
    ModulationRouting routing;
    juce::ValueTree tree (IDs::Modulation);

    EXPECT_FALSE (routing.takePending()) << "nothing to take before the first rebuild";

    // Generation n is written with n routes in this test, so the route count confirms what the
    // depth tag says.
    writeGeneration (tree, 1, 1);
    routing.rebuild (tree, {});
    writeGeneration (tree, 2, 2);
    routing.rebuild (tree, {});

    ASSERT_TRUE (routing.takePending());
    EXPECT_EQ (generationOf (*routing.getCurrentTable()), 2) << "the block takes the second of two rebuilds";
    EXPECT_EQ (routing.getCurrentTable()->slots[Slot::pan].size(), 2u);
    EXPECT_FALSE (routing.takePending()) << "a rebuild is taken once";

    // Kept to compare both address and content: a rebuild that wrote into the live table would
    // leave the address as it is and change only the content.
    const auto* live = routing.getCurrentTable();

    // Rebuilds while a block runs leave the live table untouched.
    writeGeneration (tree, 3, 3);
    // Two rebuilds are needed here: the second must not fall back on the live table just because
    // the first one's result is still waiting.
    routing.rebuild (tree, {});
    writeGeneration (tree, 4, 4);
    routing.rebuild (tree, {});

    EXPECT_EQ (routing.getCurrentTable(), live);
    EXPECT_EQ (generationOf (*live), 2);
    EXPECT_EQ (live->slots[Slot::pan].size(), 2u);

    ASSERT_TRUE (routing.takePending());
    EXPECT_NE (routing.getCurrentTable(), live);
    EXPECT_EQ (generationOf (*routing.getCurrentTable()), 4);

    // The next rebuild fills a table the audio thread has left.
    const auto* fourth = routing.getCurrentTable();
    // Written after the switch to generation 4, so the rebuild has to pick a table other than the
    // one now live.
    writeGeneration (tree, 5, 5);
    routing.rebuild (tree, {});
    EXPECT_EQ (generationOf (*fourth), 4);
    EXPECT_EQ (fourth->slots[Slot::pan].size(), 4u);
    ASSERT_TRUE (routing.takePending());
    EXPECT_NE (routing.getCurrentTable(), fourth);
    EXPECT_EQ (generationOf (*routing.getCurrentTable()), 5);
}

// One thread rebuilds without pause while the other plays the audio loop, taking and reading
// tables. Only the routing and the done flag are used by both at once, so a torn or older table
// can only come from the hand-over.
TEST (ModulationRoutingHandover, StressFromTwoThreadsNeverShowsAHalfWrittenTable)
{
    ModulationRouting routing;
    constexpr int rebuilds = 20000;
    std::atomic<bool> writerDone { false };

    std::thread messageThread ([&]
    {
        // The tree lives inside the writer thread, since a ValueTree is not made for use from two
        // threads at once.
        juce::ValueTree tree (IDs::Modulation);

        for (int generation = 1; generation <= rebuilds; ++generation)
        {
            // The route count varies so a torn table shows in its size too.
            writeGeneration (tree, generation, 1 + generation % 24);
            routing.rebuild (tree, {});
        }

        // Raised after the last rebuild has returned, so a reader that sees it knows no further
        // table will come.
        writerDone = true;
    });

    // Plain ints are enough: while the threads run only the audio thread touches them, and the
    // main thread reads them after the join.
    int tornTables = 0, backwards = 0, blocks = 0, switches = 0, lastGeneration = 0;

    std::thread audioThread ([&]
    {
        const auto checkBlock = [&]
        {
            if (routing.takePending())
                ++switches;

            // Null until the first take succeeds, so blocks that run before the first rebuild have
            // nothing to check.
            if (const auto* table = routing.getCurrentTable())
            {
                // Read the whole table twice over, as a block's sums would.
                for (int pass = 0; pass < 2; ++pass)
                {
                    const auto& routes = table->slots[Slot::pan];
                    const int generation = generationOf (*table);

                    // Generation 47 must have 24 routes and 48 only one. Routes mixed from two
                    // rebuilds then show in the count or in a depth that differs from the first.
                    bool whole = routes.size() == (size_t) (1 + generation % 24);

                    for (const auto& route : routes)
                        whole = whole && (int) route.depth == generation;

                    tornTables += whole ? 0 : 1;
                    // Equal is allowed, because blocks without a new table read the same
                    // generation again.
                    backwards += generation < lastGeneration ? 1 : 0;
                    lastGeneration = generation;
                }
            }

            ++blocks;
        };

        while (! writerDone.load())
            checkBlock();

        checkBlock(); // the block after the last rebuild takes it
    });

    // Both joins must come before the counters are read, and a std::thread still joinable when
    // destroyed would end the program.
    messageThread.join();
    audioThread.join();

    EXPECT_EQ (tornTables, 0);
    EXPECT_EQ (backwards, 0) << "a block never goes back to an older table";
    EXPECT_EQ (lastGeneration, rebuilds);
    EXPECT_GT (switches, 1);
    // A block takes at most one table, so there are at least as many blocks as switches.
    EXPECT_GT (blocks, switches - 1);
}

} // namespace
