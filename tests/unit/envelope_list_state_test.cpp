// The amplitude, pitch, filter and effect lists: new-row defaults, the
// editor records' defaults, and fixed-length envelopes kept within the step.

#include "model/AmplitudeListState.h"
#include "model/EffectListState.h"
#include "model/FilterListState.h"
#include "model/PitchListState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace vxm;

namespace
{
// A fresh set of lists for one test case, with a shared undo manager. Members are constructed in
// declaration order, so the manager and the trees must stay above the list states that are built
// from them.
struct Lists
{
    juce::UndoManager undoManager;
    juce::ValueTree amplitudeTree { IDs::AmplitudeList }, pitchTree { IDs::PitchList },
                    filterTree { IDs::FilterList }, effectTree { IDs::EffectList };
    AmplitudeListState amplitude { amplitudeTree, &undoManager };
    PitchListState pitch { pitchTree, &undoManager };
    FilterListState filter { filterTree, &undoManager };
    EffectListState effect { effectTree, &undoManager };
};

// The three envelope lists seen through one shape, so every normalising case
// runs on each of them.
struct EnvelopeList
{
    const char* name;
    std::function<ListStateBase& (Lists&)> state;
    std::function<juce::ValueTree& (Lists&)> tree;
    std::function<void (Lists&)> addRow;
    // Ordered attack, hold, decay, release, and setters uses the same order, so one index picks a
    // property and its setter. Sustain is missing because it is a level and takes no share of the
    // step.
    const juce::Identifier* times[4];
    std::function<void (Lists&, int, double)> setters[4];
    std::function<void (Lists&, bool)> setFixedLength;
    // Setters that must never rescale the times.
    std::vector<std::function<void (Lists&)>> otherSetters;
};

std::vector<EnvelopeList> envelopeLists()
{
    // The lambdas receive the Lists to work on, so one table serves any number of fresh fixtures.
    // The accessors spell out their reference return types because a lambda would otherwise return
    // a copy, leaving the std::function no lasting object to refer to.
    return {
        { "amplitude",
          [] (Lists& l) -> ListStateBase& { return l.amplitude; },
          [] (Lists& l) -> juce::ValueTree& { return l.amplitudeTree; },
          [] (Lists& l) { l.amplitude.addRow (-1); },
          { &IDs::amp_attack, &IDs::amp_hold, &IDs::amp_decay, &IDs::amp_release },
          { [] (Lists& l, int i, double v) { l.amplitude.setAttack (i, v); },
            [] (Lists& l, int i, double v) { l.amplitude.setHold (i, v); },
            [] (Lists& l, int i, double v) { l.amplitude.setDecay (i, v); },
            [] (Lists& l, int i, double v) { l.amplitude.setRelease (i, v); } },
          [] (Lists& l, bool on) { l.amplitude.setFixedLength (0, on); },
          { [] (Lists& l) { l.amplitude.setSustain (0, 0.3); }, [] (Lists& l) { l.amplitude.setPan (0, -0.5); },
            [] (Lists& l) { l.amplitude.setGain (0, -3.0); } } },
        { "pitch",
          [] (Lists& l) -> ListStateBase& { return l.pitch; },
          [] (Lists& l) -> juce::ValueTree& { return l.pitchTree; },
          [] (Lists& l) { l.pitch.addRow (-1); },
          { &IDs::pitch_attack, &IDs::pitch_hold, &IDs::pitch_decay, &IDs::pitch_release },
          { [] (Lists& l, int i, double v) { l.pitch.setAttack (i, v); },
            [] (Lists& l, int i, double v) { l.pitch.setHold (i, v); },
            [] (Lists& l, int i, double v) { l.pitch.setDecay (i, v); },
            [] (Lists& l, int i, double v) { l.pitch.setRelease (i, v); } },
          [] (Lists& l, bool on) { l.pitch.setFixedLength (0, on); },
          { [] (Lists& l) { l.pitch.setSustain (0, 0.3); }, [] (Lists& l) { l.pitch.setPitch (0, 72.0); },
            [] (Lists& l) { l.pitch.setEnvAmount (0, 0.5); }, [] (Lists& l) { l.pitch.setPitchEnvAmount (0, 0.2); } } },
        { "filter",
          [] (Lists& l) -> ListStateBase& { return l.filter; },
          [] (Lists& l) -> juce::ValueTree& { return l.filterTree; },
          [] (Lists& l) { l.filter.addRow (-1); },
          { &IDs::filter_attack, &IDs::filter_hold, &IDs::filter_decay, &IDs::filter_release },
          { [] (Lists& l, int i, double v) { l.filter.setAttack (i, v); },
            [] (Lists& l, int i, double v) { l.filter.setHold (i, v); },
            [] (Lists& l, int i, double v) { l.filter.setDecay (i, v); },
            [] (Lists& l, int i, double v) { l.filter.setRelease (i, v); } },
          [] (Lists& l, bool on) { l.filter.setFixedLength (0, on); },
          { [] (Lists& l) { l.filter.setSustain (0, 0.3); }, [] (Lists& l) { l.filter.setCutoff (0, 30.0); },
            [] (Lists& l) { l.filter.setResonance (0, 0.7); }, [] (Lists& l) { l.filter.setFilterType (0, 2); },
            [] (Lists& l) { l.filter.setEnvAmount (0, 0.5); }, [] (Lists& l) { l.filter.setFilterEnvAmount (0, 0.2); } } },
    };
}

// Writes the properties directly, bypassing the setters and thus any scaling, so a test can start
// from times that already overrun the step. Passing the row by value still changes the list, since
// a ValueTree is a handle to shared data.
void writeTimes (juce::ValueTree row, const EnvelopeList& list, std::array<double, 4> times)
{
    for (size_t i = 0; i < 4; ++i)
        row.setProperty (*list.times[i], times[i], nullptr);
}

// A missing property reads as 0 here, not as the default the list itself would use.
std::array<double, 4> readTimes (const juce::ValueTree& row, const EnvelopeList& list)
{
    std::array<double, 4> times {};
    for (size_t i = 0; i < 4; ++i)
        times[i] = row.getProperty (*list.times[i]);
    return times;
}

// The small tolerance absorbs rounding from the divisions, which may be done in a different order
// from the expected values.
void expectTimes (const std::array<double, 4>& actual, const std::array<double, 4>& expected)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-12) << "time " << i;
}
} // namespace

TEST (EnvelopeListState, NewRowsCarryTheirListsDefaults)
{
    Lists l;
    l.amplitude.addRow (-1);
    l.pitch.addRow (-1);
    l.filter.addRow (-1);
    l.effect.addRow (-1);

    using Expected = std::vector<std::pair<const juce::Identifier*, juce::var>>;

    const std::pair<juce::ValueTree*, Expected> cases[] = {
        { &l.amplitudeTree, { { &IDs::amp_attack, 0.01 }, { &IDs::amp_hold, 0.1 }, { &IDs::amp_decay, 0.1 },
                              { &IDs::amp_sustain, 1.0 }, { &IDs::amp_release, 0.1 }, { &IDs::pan, 0.0 },
                              { &IDs::gain, 0.0 }, { &IDs::fixed_length, true } } },
        { &l.pitchTree, { { &IDs::pitch, 60.0 }, { &IDs::pitch_attack, 0.1 }, { &IDs::pitch_hold, 0.1 },
                          { &IDs::pitch_decay, 0.1 }, { &IDs::pitch_sustain, 1.0 }, { &IDs::pitch_release, 0.1 },
                          { &IDs::pitch_env_amount, 0.0 }, { &IDs::fixed_length, true } } },
        { &l.filterTree, { { &IDs::filter_cutoff, 70.0 }, { &IDs::filter_res, 0.0 }, { &IDs::filter_type, 0 },
                           { &IDs::filter_attack, 0.1 }, { &IDs::filter_hold, 0.1 }, { &IDs::filter_decay, 0.1 },
                           { &IDs::filter_sustain, 1.0 }, { &IDs::filter_release, 0.1 },
                           { &IDs::filter_env_amount, 0.0 }, { &IDs::fixed_length, true } } },
        { &l.effectTree, { { &IDs::delay_send, 0.0 }, { &IDs::reverb_send, 0.0 }, { &IDs::plate_send, 0.0 } } },
    };

    for (const auto& [tree, expected] : cases)
    {
        SCOPED_TRACE (tree->getType().toString());
        const auto row = tree->getChild (0);

        EXPECT_EQ ((int) row.getProperty (IDs::row_id), 50);
        EXPECT_EQ (row.getProperty (IDs::follow_rule), juce::var (0));
        EXPECT_FALSE (row.hasProperty (IDs::colour));
        // The extra two are row_id and follow_rule. Counting makes an unexpected property fail
        // too: an amplitude row has 8 listed values and so must have exactly 10.
        EXPECT_EQ (row.getNumProperties(), (int) expected.size() + 2);

        for (const auto& [property, value] : expected)
        {
            EXPECT_EQ (row.getProperty (*property), value) << property->toString();
            // juce::var treats 0 and 0.0 as equal, so the stored type is checked separately. Among
            // these defaults, filter_type must be an integer while the times and levels must be
            // doubles.
            EXPECT_EQ (row.getProperty (*property).isDouble(), value.isDouble()) << property->toString();
        }
    }
}

TEST (EnvelopeListState, AddRowInsertsWhereAskedAndAppendsOtherwise)
{
    struct Case
    {
        int insertIndex;
        std::vector<int> ids;
    };

    // Ids follow the order of creation, not position: the rows get 50, 101 and 152, and the third
    // keeps 152 wherever it lands. Both -1 and 9, which is past the end of two rows, append.
    for (const auto& c : { Case { 0, { 152, 50, 101 } }, Case { 1, { 50, 152, 101 } }, Case { -1, { 50, 101, 152 } },
                           Case { 9, { 50, 101, 152 } } })
    {
        Lists l;
        l.pitch.addRow (-1);
        l.pitch.addRow (-1);
        l.pitch.addRow (c.insertIndex);

        for (int position = 0; position < 3; ++position)
        {
            EXPECT_EQ (l.pitch.getRowId (position), c.ids[(size_t) position]);
            EXPECT_EQ (l.pitch.getIndexForRowId (c.ids[(size_t) position]), position);
        }
    }
}

TEST (EnvelopeListState, RecordsAndGettersUseTheirOwnDefaultsForOldRows)
{
    Lists l;
    // Bare rows with no properties stand for rows saved without these values, so whatever is read
    // below comes from a fallback.
    for (auto* tree : { &l.amplitudeTree, &l.pitchTree, &l.filterTree, &l.effectTree })
        tree->appendChild (juce::ValueTree (IDs::Row), nullptr);

    AmplitudeRowData amplitude;
    l.amplitude.getRowData (0, amplitude);
    EXPECT_EQ (amplitude.attack, 0.0);
    EXPECT_EQ (amplitude.hold, 0.0);
    // The fallback differs from what addRow writes: a missing decay reads as 0.01, while a new row
    // stores 0.1. Changing one must not silently change the other, or old rows would read
    // differently.
    EXPECT_EQ (amplitude.decay, 0.01);
    EXPECT_EQ (amplitude.sustain, 1.0);
    EXPECT_EQ (amplitude.release, 0.01);
    EXPECT_EQ (amplitude.gain, 0.0);
    EXPECT_TRUE (amplitude.fixedLength);
    EXPECT_EQ (l.amplitude.getGain (0), 0.0);

    PitchRowData pitch;
    l.pitch.getRowData (0, pitch);
    EXPECT_EQ (pitch.pitch, 60.0);
    EXPECT_EQ (pitch.decay, 0.01);
    EXPECT_EQ (pitch.envAmount, 0.0);
    EXPECT_EQ (l.pitch.getEnvAmount (0), 1.0); // the single getter differs from the record

    FilterRowData filter;
    l.filter.getRowData (0, filter);
    EXPECT_EQ (filter.cutoff, 70.0);
    EXPECT_EQ (filter.type, 0);
    EXPECT_EQ (filter.release, 0.01);
    EXPECT_EQ (filter.envAmount, 0.0);
    // As with pitch, the single getter falls back to 1.0 where the record gives 0.0.
    EXPECT_EQ (l.filter.getEnvAmount (0), 1.0);
    EXPECT_EQ (l.filter.getCutoff (0), 70.0);
    EXPECT_EQ (l.filter.getFilterType (0), 0);

    EffectRowData effect;
    // Filled with a wrong value first, to show that getRowData overwrites the field even when the
    // row has no such property.
    effect.delaySend = 5.0;
    l.effect.getRowData (0, effect);
    EXPECT_EQ (effect.delaySend, 0.0);

    for (ListStateBase* list : { (ListStateBase*) &l.amplitude, (ListStateBase*) &l.pitch, (ListStateBase*) &l.filter })
        EXPECT_EQ (list->getFollowRule (0), 0);

    // A row without the flag counts as fixed length, so its times are subject to scaling as soon
    // as one of them is set.
    EXPECT_TRUE (l.amplitude.getFixedLength (0));
    EXPECT_TRUE (l.pitch.getFixedLength (0));
    EXPECT_TRUE (l.filter.getFixedLength (0));
}

TEST (EnvelopeListState, FixedLengthTimesAreScaledToFitTheStep)
{
    struct Case
    {
        const char* what;
        std::array<double, 4> before;
        int setter; // which time to set: 0 attack to 3 release
        double value;
        std::array<double, 4> after;
    };

    // Times that sum to more than 1 are divided by their sum. In the first case 0.5 + 0.5 + 0.25 +
    // 0.25 = 1.5, so 0.5 becomes 1/3 and 0.25 becomes 0.5/3. Its setter writes the 0.25 already
    // there, so scaling must not depend on the value having changed. In the second, 0.9 + 0.1 +
    // 0.1 + 0.1 = 1.2 divides the new 0.9 as well.
    const Case cases[] = {
        { "sum above 1 after any setter", { 0.5, 0.5, 0.25, 0.25 }, 3, 0.25, { 1.0 / 3.0, 1.0 / 3.0, 0.5 / 3.0, 0.5 / 3.0 } },
        { "the value just set is scaled too", { 0.01, 0.1, 0.1, 0.1 }, 0, 0.9, { 0.9 / 1.2, 0.1 / 1.2, 0.1 / 1.2, 0.1 / 1.2 } },
        { "exactly 1 is left alone", { 0.25, 0.25, 0.25, 0.1 }, 3, 0.25, { 0.25, 0.25, 0.25, 0.25 } },
        { "below 1 is left alone", { 0.1, 0.1, 0.1, 0.1 }, 1, 0.2, { 0.1, 0.2, 0.1, 0.1 } },
    };

    for (const auto& list : envelopeLists())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (list.name) + ": " + c.what);
            Lists l;
            list.addRow (l);
            // This handle shares its data with the list, so it shows what the setter does later
            // without being fetched again.
            auto row = list.tree (l).getChild (0);
            // Must come after addRow, which supplies the fixed-length flag that the scaling relies
            // on.
            writeTimes (row, list, c.before);

            list.setters[c.setter] (l, 0, c.value);

            expectTimes (readTimes (row, list), c.after);
        }
    }
}

TEST (EnvelopeListState, SwitchingFixedLengthScalesOnceAndNeverRestores)
{
    for (const auto& list : envelopeLists())
    {
        SCOPED_TRACE (list.name);
        Lists l;
        list.addRow (l);
        auto row = list.tree (l).getChild (0);

        // New rows start with fixed length on, so it has to go off first, or setting the second
        // 0.8 would already scale the times.
        list.setFixedLength (l, false);
        list.setters[0] (l, 0, 0.8);
        list.setters[1] (l, 0, 0.8);
        expectTimes (readTimes (row, list), { 0.8, 0.8, 0.1, 0.1 }); // seconds: free to exceed 1

        // Switching on is itself a trigger: the sum is 1.8, so 0.8 drops to about 0.444 with no
        // time setter called.
        list.setFixedLength (l, true);
        expectTimes (readTimes (row, list), { 0.8 / 1.8, 0.8 / 1.8, 0.1 / 1.8, 0.1 / 1.8 });

        // Switching off leaves the scaled times in place, as the earlier values aren't kept
        // anywhere to return to.
        list.setFixedLength (l, false);
        expectTimes (readTimes (row, list), { 0.8 / 1.8, 0.8 / 1.8, 0.1 / 1.8, 0.1 / 1.8 });
    }
}

TEST (EnvelopeListState, MissingTimesCountWithTheirDefaults)
{
    for (const auto& list : envelopeLists())
    {
        SCOPED_TRACE (list.name);
        Lists l;
        list.tree (l).appendChild (juce::ValueTree (IDs::Row), nullptr);
        auto row = list.tree (l).getChild (0);

        list.setters[0] (l, 0, 1.0); // 1 + 0 + 0.01 + 0.01

        // The sum is 1.02, so decay and release, absent before, end up stored as 0.01 / 1.02,
        // about 0.0098. Hold has a default of 0 and reads 0 whether or not it was written.
        expectTimes (readTimes (row, list), { 1.0 / 1.02, 0.0, 0.01 / 1.02, 0.01 / 1.02 });
    }
}

TEST (EnvelopeListState, OtherSettersNeverRescaleTheTimes)
{
    for (const auto& list : envelopeLists())
    {
        for (const auto& setter : list.otherSetters)
        {
            SCOPED_TRACE (list.name);
            // A new fixture for each setter, so the effect of one can't hide or cause that of
            // another.
            Lists l;
            list.addRow (l);
            auto row = list.tree (l).getChild (0);
            // The sum is 2.4 on a fixed-length row, so a setter that wrongly normalised would turn
            // each 0.6 into 0.25 and be noticed.
            writeTimes (row, list, { 0.6, 0.6, 0.6, 0.6 }); // a loaded row that overruns its step

            setter (l);

            expectTimes (readTimes (row, list), { 0.6, 0.6, 0.6, 0.6 });
        }
    }
}

TEST (EnvelopeListState, NormalisingAMissingRowWritesNothing)
{
    Lists l;
    l.amplitude.addRow (-1);
    // A deep copy is needed: a plain ValueTree assignment would share the same data, and the final
    // comparison would pass whatever happened.
    const auto before = l.amplitudeTree.createCopy();

    // The list has one row, so index 3 is past the end. The large 5.0 would change that row
    // plainly if the call reached it.
    l.amplitude.setAttack (3, 5.0);
    l.amplitude.setFixedLength (3, true);
    // An invalid tree is passed straight to the normaliser, covering the missing row without a
    // setter in between.
    l.amplitude.normaliseEnvelope (juce::ValueTree());

    // Compares properties and children by content, so a stray row or property would fail as well
    // as a changed time.
    EXPECT_TRUE (l.amplitudeTree.isEquivalentTo (before));
}
