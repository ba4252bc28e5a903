// The plain step records the engine builds from the document's rows: the
// engine's own fallbacks for absent properties, the conversions, the insert
// settings, follow-rule targets resolved from row ids to positions, and the
// sample data taken from the shared cache.

#include "tests/common/PlayerRig.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using namespace vxm;
using vxmtest::PlayerRig;

namespace
{
// Fixture for tests that append rows to a controller list, have the rig rebuild that list, and
// read the records the player then holds. Each test gets its own rig, so rows from one test cannot
// reach another; only the JUCE initialiser is shared across a suite.
class StepRecords : public ::testing::Test
{
protected:
    // JUCE's message manager has to exist before a rig is built, so it is started once per suite.
    // StepRuleTargets inherits these hooks, so its suite goes through the same start and reset.
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        rig = std::make_unique<PlayerRig>();
        rig->prepare();
    }

    void TearDown() override { rig.reset(); }

    Controller& controller() { return rig->controller; }

    /** The one record built from a list holding a single row with exactly these properties. */
    template <typename Record>
    const Record& onlyRecord (ListStateBase& list, const ListBuffers<Record>& buffers, const juce::NamedValueSet& properties)
    {
        // The list has to be empty at this point: one appended row is expected to give exactly one
        // record. A test that calls the helper twice on the same list must clear the list in
        // between.
        PlayerRig::appendBareRow (list, properties);
        // Records do not follow the tree on their own. The row shows up in the buffers only after
        // this rebuild, so the append has to come first.
        rig->rebuildAndTake (list);

        // The records pointer is fetched after the rebuild, and the reference returned below
        // points into that vector. Read it before the same list is rebuilt again.
        const auto* records = buffers.getRecords();
        // The non-fatal EXPECT macros are used because the ASSERT forms return from the function
        // without a value, which does not compile in a function that returns a reference.
        EXPECT_NE (records, nullptr);
        EXPECT_EQ (records->size(), 1u);
        return records->front();
    }

    static juce::NamedValueSet props (std::initializer_list<juce::NamedValueSet::NamedValue> values)
    {
        juce::NamedValueSet set;
        // A name given twice keeps its last value, since set() overwrites an existing entry.
        for (const auto& v : values)
            set.set (v.name, v.value);
        return set;
    }

    // Declaring it inline lets the static member be defined inside the class. It belongs to the
    // suite and outlives every rig, which TearDown destroys first.
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<PlayerRig> rig;
};

TEST_F (StepRecords, BareRowsTakeTheEnginesFallbacks)
{
    // An empty property set means even the row id is missing, which is why rowId comes out as 0
    // below. The position still comes from the row's place in the list.
    const auto& sample = onlyRecord (controller().getSampleListState(), rig->player.getSampleSteps(), {});
    EXPECT_EQ (sample.index, 0);
    EXPECT_EQ (sample.rowId, 0);
    EXPECT_EQ (sample.rule.type, 0);
    EXPECT_EQ (sample.audioData, nullptr);
    EXPECT_EQ (sample.length, 0) << "a row without a length is a Free step";
    // The expected time is asked of the list state instead of being written as a constant, so the
    // test fails if the editor's value and the engine's value drift apart.
    EXPECT_DOUBLE_EQ (sample.freeTime, controller().getSampleListState().getFreeTime (0))
        << "a Free step lasts the time the editor shows for it";
    EXPECT_EQ (sample.sampleStart, 0);
    EXPECT_EQ (sample.sampleEnd, -1) << "plays to the end of the data";
    EXPECT_EQ (sample.playMode, 0);
    EXPECT_FALSE (sample.bpmEnable);
    EXPECT_DOUBLE_EQ (sample.bpm, 145.0);
    // Gain is stored in decibels but held as a linear factor, so a missing property has to end up
    // as 1.0, the equivalent of 0 dB, and not as 0.
    EXPECT_DOUBLE_EQ (sample.gain, 1.0);
    EXPECT_DOUBLE_EQ (sample.tune, 0.0);
    EXPECT_FALSE (sample.loopEnable);
    EXPECT_EQ (sample.loopLength, 10);
    EXPECT_DOUBLE_EQ (sample.loopFade, 0.0);
    EXPECT_DOUBLE_EQ (sample.speed, 1.0);
    EXPECT_DOUBLE_EQ (sample.stretchDiv, 50.0);
    EXPECT_EQ (sample.insertType, 0);
    // Even with insert type 0 the filter settings hold defined values. The insert test further
    // down relies on the same numbers for rows without a usable insert.
    EXPECT_EQ (sample.insertSettings.filter.type, 0);
    EXPECT_FLOAT_EQ (sample.insertSettings.filter.freq, 70.0f);
    EXPECT_FLOAT_EQ (sample.insertSettings.filter.res, 0.0f);
    EXPECT_FLOAT_EQ (sample.insertSettings.filter.drive, 0.0f);

    // Each list type has its own buffers, so this list is still empty and the helper's single-row
    // rule holds without clearing anything.
    const auto& amplitude = onlyRecord (controller().getAmplitudeListState(), rig->player.getAmplitudeSteps(), {});
    EXPECT_DOUBLE_EQ (amplitude.pan, 0.0);
    EXPECT_DOUBLE_EQ (amplitude.gain, 1.0);
    EXPECT_DOUBLE_EQ (amplitude.attack, 0.0);
    EXPECT_DOUBLE_EQ (amplitude.hold, 0.0);
    EXPECT_DOUBLE_EQ (amplitude.decay, 0.01);
    EXPECT_DOUBLE_EQ (amplitude.sustain, 1.0);
    EXPECT_DOUBLE_EQ (amplitude.release, 0.01);
    // A missing flag counts as true here and in the filter and pitch records, so a plain
    // zero-initialised bool would be wrong.
    EXPECT_TRUE (amplitude.fixedLength);

    const auto& effect = onlyRecord (controller().getEffectListState(), rig->player.getEffectSteps(), {});
    EXPECT_DOUBLE_EQ (effect.delaySend, 0.0);
    EXPECT_DOUBLE_EQ (effect.reverbSend, 0.0);
    EXPECT_DOUBLE_EQ (effect.plateSend, 0.0);

    const auto& filter = onlyRecord (controller().getFilterListState(), rig->player.getFilterSteps(), {});
    EXPECT_DOUBLE_EQ (filter.attack, 0.0);
    EXPECT_DOUBLE_EQ (filter.hold, 0.0);
    EXPECT_DOUBLE_EQ (filter.decay, 0.01);
    EXPECT_DOUBLE_EQ (filter.sustain, 1.0);
    EXPECT_DOUBLE_EQ (filter.release, 0.01);
    EXPECT_EQ (filter.filterType, 0);
    EXPECT_DOUBLE_EQ (filter.cutoff, 70.0);
    EXPECT_DOUBLE_EQ (filter.resonance, 0.0);
    EXPECT_DOUBLE_EQ (filter.envAmount, 0.0);
    EXPECT_TRUE (filter.fixedLength);

    const auto& pitch = onlyRecord (controller().getPitchListState(), rig->player.getPitchSteps(), {});
    EXPECT_DOUBLE_EQ (pitch.pitch, 60.0);
    EXPECT_DOUBLE_EQ (pitch.attack, 0.0);
    EXPECT_DOUBLE_EQ (pitch.hold, 0.0);
    EXPECT_DOUBLE_EQ (pitch.decay, 0.01);
    EXPECT_DOUBLE_EQ (pitch.sustain, 1.0);
    EXPECT_DOUBLE_EQ (pitch.release, 0.01);
    EXPECT_DOUBLE_EQ (pitch.envAmount, 0.0);
    EXPECT_TRUE (pitch.fixedLength);
}

TEST_F (StepRecords, StoredValuesAreReadAndConverted)
{
    // The start value 3000000000 is above the 32-bit maximum of 2147483647; squeezed through an
    // int it would turn into -1294967296. The property, the conversion and the field must all stay
    // 64-bit. The end of 4000 lies before that start, and both are kept as written: building a
    // record does not reorder or clamp them.
    const auto& sample = onlyRecord (controller().getSampleListState(), rig->player.getSampleSteps(),
                                     props ({ { IDs::row_id, 77 }, { IDs::length, 16 }, { IDs::free_time, 250.0 },
                                              { IDs::sample_start, (juce::int64) 3000000000 }, { IDs::sample_end, 4000 },
                                              { IDs::play_mode, 8 }, { IDs::bpm_enable, true }, { IDs::bpm, 93.5 },
                                              { IDs::gain, 6.0 }, { IDs::tune, -7.0 }, { IDs::loop_enable, true },
                                              { IDs::loop_length, 1200 }, { IDs::loop_fade, 0.25 }, { IDs::speed, 0.5 },
                                              { IDs::stretch_div, 120.0 } }));
    EXPECT_EQ (sample.rowId, 77);
    EXPECT_EQ (sample.length, 16);
    // The free time is read even though this row has a length of 16 and so is not a Free step.
    EXPECT_DOUBLE_EQ (sample.freeTime, 250.0);
    EXPECT_EQ (sample.sampleStart, (juce::int64) 3000000000);
    EXPECT_EQ (sample.sampleEnd, 4000);
    EXPECT_EQ (sample.playMode, 8);
    EXPECT_TRUE (sample.bpmEnable);
    EXPECT_DOUBLE_EQ (sample.bpm, 93.5);
    // 6 dB becomes 10^(6/20), about 1.9953. The tune of -7 below is passed through without
    // conversion.
    EXPECT_NEAR (sample.gain, 1.9953, 1.0e-4);
    EXPECT_DOUBLE_EQ (sample.tune, -7.0);
    EXPECT_TRUE (sample.loopEnable);
    EXPECT_EQ (sample.loopLength, 1200);
    EXPECT_DOUBLE_EQ (sample.loopFade, 0.25);
    EXPECT_DOUBLE_EQ (sample.speed, 0.5);
    EXPECT_DOUBLE_EQ (sample.stretchDiv, 120.0);

    const auto& effect = onlyRecord (controller().getEffectListState(), rig->player.getEffectSteps(),
                                     props ({ { IDs::delay_send, 50.0 }, { IDs::reverb_send, 100.0 }, { IDs::plate_send, 12.5 } }));
    EXPECT_DOUBLE_EQ (effect.delaySend, 0.5) << "rows store percent";
    EXPECT_DOUBLE_EQ (effect.reverbSend, 1.0);
    // 12.5 percent divided by 100 gives 0.125, so fractions of a percent must survive the
    // conversion.
    EXPECT_DOUBLE_EQ (effect.plateSend, 0.125);

    const auto& amplitude = onlyRecord (controller().getAmplitudeListState(), rig->player.getAmplitudeSteps(),
                                        props ({ { IDs::pan, -0.5 }, { IDs::gain, -6.0 }, { IDs::amp_attack, 1.5 },
                                                 { IDs::fixed_length, false } }));
    EXPECT_DOUBLE_EQ (amplitude.pan, -0.5);
    // -6 dB becomes 10^(-6/20), about 0.5012. Pan and attack are copied unchanged, so gain is the
    // only number in this row that is converted.
    EXPECT_NEAR (amplitude.gain, 0.5012, 1.0e-4);
    EXPECT_DOUBLE_EQ (amplitude.attack, 1.5);
    EXPECT_FALSE (amplitude.fixedLength);
}

TEST_F (StepRecords, DecibelsBecomeLinearGainWithSilenceAtMinus100)
{
    struct Case { double decibels, gain; };

    // Values above the floor follow 10^(dB/20): -20 gives 0.1 and -99.9 gives about 1.0116e-5.
    // From -100 downwards the gain is exactly 0, and -250 shows that the floor holds below the
    // limit too.
    for (const auto& c : { Case { 0.0, 1.0 }, Case { 6.0, 1.99526 }, Case { -20.0, 0.1 }, Case { -99.9, 1.0116e-5 },
                           Case { -100.0, 0.0 }, Case { -250.0, 0.0 } })
    {
        auto& amplitude = controller().getAmplitudeListState();
        // Every pass reuses the same list, so the previous row has to go before the helper appends
        // the next one and expects a single record. The nullptr means the removal is not recorded
        // for undo.
        amplitude.getState().removeAllChildren (nullptr);
        const auto& step = onlyRecord (amplitude, rig->player.getAmplitudeSteps(), props ({ { IDs::gain, c.decibels } }));
        // The tolerance is 1e-5, scaled up for gains above 1. At -99.9 dB that accepts roughly
        // 1.2e-7 to 2.0e-5, so a result already cut to 0 just fails.
        EXPECT_NEAR (step.gain, c.gain, 1.0e-5 * juce::jmax (1.0, c.gain)) << c.decibels << " dB";
    }
}

TEST_F (StepRecords, EachInsertTypeFillsItsOwnSettingsWithItsOwnFallbacks)
{
    auto& samples = controller().getSampleListState();
    // Only the buffers object is bound here; its records are fetched after the rebuild, once all
    // the rows exist.
    const auto& steps = rig->player.getSampleSteps();

    // Stored values, one row per type, and the same types with nothing stored.
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 1 }, { IDs::insert_filter_type, 2 }, { IDs::insert_filter_freq, 99.0 },
                                                { IDs::insert_filter_res, 0.3 }, { IDs::insert_filter_drive, 2.0 } }));
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 2 }, { IDs::insert_phaser_poles, 4 }, { IDs::insert_phaser_depth, 0.2 },
                                                { IDs::insert_phaser_fback, 0.1 }, { IDs::insert_phaser_freq_min, 20.0 },
                                                { IDs::insert_phaser_freq_max, 80.0 }, { IDs::insert_phaser_position, 0.4 } }));
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 3 }, { IDs::insert_reverb_size, 0.9 }, { IDs::insert_reverb_width, 0.1 },
                                                { IDs::insert_reverb_damp, 0.2 }, { IDs::insert_reverb_mix, 0.8 } }));
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 4 }, { IDs::insert_delay_time, 300.0 }, { IDs::insert_delay_feedback, 0.3 },
                                                { IDs::insert_delay_mix, 0.7 }, { IDs::insert_delay_pingpong, true } }));
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 5 }, { IDs::insert_bitcrush_rate, 40.0 } }));

    // These rows land at positions 5 to 9, so the bare row of a type sits at type + 4. The checks
    // below index by that layout, and inserting a row earlier would shift them all.
    for (int type = 1; type <= 5; ++type)
        PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, type } }));

    // No insert, or an unknown one, reads no insert property.
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 0 }, { IDs::insert_filter_freq, 12.0 }, { IDs::insert_filter_type, 3 } }));
    // Type 9 matches none of the five inserts, so the stored frequency of 12 has to be ignored
    // just as it is for type 0.
    PlayerRig::appendBareRow (samples, props ({ { IDs::insert_type, 9 }, { IDs::insert_filter_freq, 12.0 } }));

    // One rebuild covers all twelve rows, which also shows that neighbouring rows with different
    // insert types do not leak settings into each other.
    rig->rebuildAndTake (samples);
    const auto& r = *steps.getRecords();
    // A fatal check, because the code below indexes up to r[11] and must not run on a shorter
    // vector.
    ASSERT_EQ (r.size(), 12u);

    const auto& filter = r[0].insertSettings.filter;
    EXPECT_EQ (filter.type, 2);
    EXPECT_FLOAT_EQ (filter.freq, 99.0f);
    // Rows store doubles and the insert settings are floats, so 0.3 is narrowed on the way.
    // EXPECT_FLOAT_EQ compares at float precision.
    EXPECT_FLOAT_EQ (filter.res, 0.3f);
    EXPECT_FLOAT_EQ (filter.drive, 2.0f);

    const auto& phaser = r[1].insertSettings.phaser;
    EXPECT_EQ (phaser.poles, 4);
    EXPECT_FLOAT_EQ (phaser.depth, 0.2f);
    EXPECT_FLOAT_EQ (phaser.fback, 0.1f);
    EXPECT_FLOAT_EQ (phaser.freqMin, 20.0f);
    EXPECT_FLOAT_EQ (phaser.freqMax, 80.0f);
    EXPECT_FLOAT_EQ (phaser.position, 0.4f);

    const auto& reverb = r[2].insertSettings.reverb;
    EXPECT_FLOAT_EQ (reverb.size, 0.9f);
    EXPECT_FLOAT_EQ (reverb.width, 0.1f);
    EXPECT_FLOAT_EQ (reverb.damp, 0.2f);
    EXPECT_FLOAT_EQ (reverb.mix, 0.8f);

    const auto& delay = r[3].insertSettings.delay;
    EXPECT_FLOAT_EQ (delay.time, 300.0f);
    EXPECT_FLOAT_EQ (delay.feedback, 0.3f);
    EXPECT_FLOAT_EQ (delay.mix, 0.7f);
    EXPECT_TRUE (delay.pingpong);

    EXPECT_FLOAT_EQ (r[4].insertSettings.crush.rate, 40.0f);

    const auto& bareFilter = r[5].insertSettings.filter;
    EXPECT_EQ (bareFilter.type, 0);
    EXPECT_FLOAT_EQ (bareFilter.freq, 70.0f);
    EXPECT_FLOAT_EQ (bareFilter.res, 0.0f);
    EXPECT_FLOAT_EQ (bareFilter.drive, 0.0f);

    // The phaser's fallbacks are mostly non-zero, and all six differ from the values stored in row
    // 1, so neither zeroed settings nor values carried over from that row would pass.
    const auto& barePhaser = r[6].insertSettings.phaser;
    EXPECT_EQ (barePhaser.poles, 8);
    EXPECT_FLOAT_EQ (barePhaser.depth, 1.0f);
    EXPECT_FLOAT_EQ (barePhaser.fback, 0.6f);
    EXPECT_FLOAT_EQ (barePhaser.freqMin, 10.0f);
    EXPECT_FLOAT_EQ (barePhaser.freqMax, 90.0f);
    EXPECT_FLOAT_EQ (barePhaser.position, 0.0f);

    const auto& bareReverb = r[7].insertSettings.reverb;
    EXPECT_FLOAT_EQ (bareReverb.size, 0.5f);
    EXPECT_FLOAT_EQ (bareReverb.width, 0.7f);
    EXPECT_FLOAT_EQ (bareReverb.damp, 0.5f);
    EXPECT_FLOAT_EQ (bareReverb.mix, 0.4f);

    const auto& bareDelay = r[8].insertSettings.delay;
    EXPECT_FLOAT_EQ (bareDelay.time, 50.0f);
    EXPECT_FLOAT_EQ (bareDelay.feedback, 0.6f);
    EXPECT_FLOAT_EQ (bareDelay.mix, 0.5f);
    EXPECT_FALSE (bareDelay.pingpong);

    EXPECT_FLOAT_EQ (r[9].insertSettings.crush.rate, 154.0f);

    // Row 10 stored filter type 3 and frequency 12, yet the record shows 0 and 70: the fallbacks
    // stand because the insert type decides whether the insert properties are read at all.
    for (size_t i : { 10u, 11u })
    {
        const auto& none = r[i].insertSettings.filter;
        EXPECT_EQ (none.type, 0) << "row " << i;
        EXPECT_FLOAT_EQ (none.freq, 70.0f) << "row " << i;
    }
}

TEST_F (StepRecords, PlayModesTellTheVoiceKindAndWhetherTheStepLoops)
{
    struct Case { int mode; bool stretched, loops; };

    // The listed modes fall into four groups: 0 and 1 neither stretch nor loop, 2 and 5 only loop,
    // 6 and 7 only stretch, 8 and 11 do both.
    for (const auto& c : { Case { 0, false, false }, Case { 1, false, false }, Case { 2, false, true }, Case { 5, false, true },
                           Case { 6, true, false }, Case { 7, true, false }, Case { 8, true, true }, Case { 11, true, true } })
    {
        // Both answers are worked out from playMode alone, so a default-constructed step is enough
        // and no list or rebuild is involved.
        SampleStep step;
        step.playMode = c.mode;
        EXPECT_EQ (step.isStretched(), c.stretched) << "mode " << c.mode;
        EXPECT_EQ (step.usesLoopRange(), c.loops) << "mode " << c.mode;
    }
}

//==============================================================================
// Follow-rule targets: row ids become positions of the list as it is now.

class StepRuleTargets : public StepRecords
{
protected:
    void SetUp() override
    {
        // The base has to run first because it creates the rig, and list() reaches the controller
        // through it.
        StepRecords::SetUp();

        // None of the resulting ids equals a valid position (0 to 2), so an id copied into a
        // target field without being resolved cannot pass for a position.
        for (int i = 0; i < 3; ++i)
            list().addRow (-1); // ids 50, 101, 152
    }

    PitchListState& list() { return controller().getPitchListState(); }

    // A ValueTree is a handle to shared data, so setting a property on the returned copy changes
    // the row in the list itself.
    juce::ValueTree row (int index) { return list().getState().getChild (index); }

    // Runs a fresh rebuild on every call and returns the player's own vector, not a copy. Callers
    // that need the result beyond the next rebuild should copy it.
    const std::vector<PitchStep>& rebuilt()
    {
        rig->rebuildAndTake (list());
        return *rig->player.getPitchSteps().getRecords();
    }
};

TEST_F (StepRuleTargets, RecordsFollowTheRowOrderWithTheirIds)
{
    // Moving the first row to the end turns ids 50, 101, 152 into 101, 152, 50. The index is
    // renumbered from the new order, while the id travels with its row.
    list().moveRow (0, 2);
    const auto& records = rebuilt();

    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (std::vector<int> ({ records[0].index, records[1].index, records[2].index }), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (std::vector<int> ({ records[0].rowId, records[1].rowId, records[2].rowId }), (std::vector<int> { 101, 152, 50 }));
}

TEST_F (StepRuleTargets, AListWithoutRowsBuildsAnEmptyList)
{
    list().getState().removeAllChildren (nullptr);
    // The rows were removed straight from the tree and not through the list's own methods, so the
    // row index is brought up to date by hand before the rebuild.
    list().rebuildRowIndex();

    // The helper dereferences the records pointer, so an empty list has to give an existing vector
    // of size 0 and not a null pointer.
    EXPECT_TRUE (rebuilt().empty());
    EXPECT_TRUE (rig->player.getPitchSteps().isEmpty());
}

TEST_F (StepRuleTargets, RandomChoicesKeepTheWrittenOrderAndEmptyTokens)
{
    struct Case { const char* text; std::vector<int> positions; };

    // Each token gives one entry in written order: "152,,50" becomes 2, -1, 0, with -1 holding the
    // place of the blank token. Repeats are kept, and text that is not a number or an id without a
    // row also becomes -1.
    for (const auto& c : { Case { "152,50", { 2, 0 } }, Case { "152,,50", { 2, -1, 0 } }, Case { "", { 0 } },
                           Case { "101,101,50", { 1, 1, 0 } }, Case { "x,y", { -1, -1 } }, Case { "999", { -1 } } })
    {
        row (1).setProperty (IDs::follow_rule, 4, nullptr);
        row (1).setProperty (IDs::random_choices, c.text, nullptr);

        const auto& rule = rebuilt()[1].rule;
        EXPECT_EQ (rule.type, 4);
        // The whole vector is compared, and the same row is rewritten on each pass, so choices
        // left over from the previous case would show up here.
        EXPECT_EQ (rule.choices, c.positions) << "\"" << c.text << "\"";
    }
}

TEST_F (StepRuleTargets, JumpRangeAndRepeatTargets)
{
    // Each rule type reads its own properties: 2 takes its target from step_choice, 3 its two ends
    // from random_start and random_end, and 5 a repeat count.
    row (0).setProperty (IDs::follow_rule, 2, nullptr);
    row (0).setProperty (IDs::step_choice, 152, nullptr);
    row (1).setProperty (IDs::follow_rule, 3, nullptr);
    row (1).setProperty (IDs::random_start, 152, nullptr);
    row (1).setProperty (IDs::random_end, 50, nullptr);
    row (2).setProperty (IDs::follow_rule, 5, nullptr);

    // Plain auto makes a copy, so these records do not depend on what the later rebuild does to
    // the player's vector.
    auto records = rebuilt();
    EXPECT_EQ (records[0].rule.jumpIndex, 2);
    // The range is kept as written, start 2 and end 0. Building the record does not swap the ends
    // when they run backwards.
    EXPECT_EQ (records[1].rule.rangeStart, 2);
    EXPECT_EQ (records[1].rule.rangeEnd, 0);
    EXPECT_EQ (records[2].rule.repeat, 0) << "a repeat row without a count";

    // Removes id 152. The stored properties still name it, and only the next rebuild finds that
    // the id no longer has a position.
    list().removeRow (2); // the jump target and the range start go

    records = rebuilt();
    EXPECT_EQ (records[0].rule.jumpIndex, -1) << "a removed target names no row";
    EXPECT_EQ (records[1].rule.rangeStart, -1);
    // Id 50 is still at position 0, so one end of a range can be lost while the other still
    // resolves.
    EXPECT_EQ (records[1].rule.rangeEnd, 0);
}

TEST_F (StepRuleTargets, ListRuleHoldsOnlyTheChoicesWrittenNow)
{
    // The rule is set on the list node itself and not on a row, and it is read back through
    // getRule() instead of from a record.
    list().getState().setProperty (IDs::follow_rule, 4, nullptr);
    list().getState().setProperty (IDs::random_choices, "50,101", nullptr);

    // Rebuilding several times with unchanged text exposes accumulation: if choices were appended
    // to a reused rule, the result would be 0, 1, 0, 1 and so on instead of 0, 1.
    for (int i = 0; i < 3; ++i)
        rebuilt();

    EXPECT_EQ (rig->player.getPitchSteps().getRule()->choices, (std::vector<int> { 0, 1 }));

    // Going from two choices to one checks that old entries are dropped. The second rebuild
    // afterwards guards against an earlier rule coming back.
    list().getState().setProperty (IDs::random_choices, "152", nullptr);
    rebuilt();
    EXPECT_EQ (rig->player.getPitchSteps().getRule()->choices, (std::vector<int> { 2 }));
    rebuilt();
    EXPECT_EQ (rig->player.getPitchSteps().getRule()->choices, (std::vector<int> { 2 }));

    list().getState().setProperty (IDs::follow_rule, 2, nullptr);
    list().getState().setProperty (IDs::step_choice, 101, nullptr);
    rebuilt();
    EXPECT_EQ (rig->player.getPitchSteps().getRule()->type, 2);
    EXPECT_EQ (rig->player.getPitchSteps().getRule()->jumpIndex, 1);
    // The random_choices text "152" is still stored on the node, but rule type 2 does not use it,
    // so the list of choices has to end up empty.
    EXPECT_TRUE (rig->player.getPitchSteps().getRule()->choices.empty());
}

TEST_F (StepRuleTargets, AListNodeWithoutARuleStartsWithNext)
{
    rebuilt();
    // The rule object exists even when the node has no rule property, and its type falls back to
    // 0, as it does for a bare row.
    ASSERT_NE (rig->player.getPitchSteps().getRule(), nullptr);
    EXPECT_EQ (rig->player.getPitchSteps().getRule()->type, 0);
}

//==============================================================================
TEST_F (StepRecords, SampleRowsShareTheCachedDataOfTheirFile)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("player-step-records", ".wav");
    {
        // The inner scope matters: the writer is destroyed at its end, which completes the WAV
        // header and closes the file before the cache opens it. The tone is 4410 samples, 0.1
        // seconds at 44100 Hz, and a step of 0.0627 radians per sample is about 440 Hz.
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (0.0627f * (float) i));

        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream only once it has been created successfully, so the unique_ptr
        // lets go after the null check. Releasing earlier would leak the stream on failure, and
        // not releasing would delete it twice.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }

    // A SharedResourcePointer refers to one process-wide instance, kept alive while any holder
    // exists. That is how data loaded here can be found when the rows are built.
    juce::SharedResourcePointer<SampleCache> cache;
    cache->loadFile (file.getFullPathName());

    const auto id = SampleCache::getSampleId (file.getFullPathName());
    // Loading does not finish within the call above, so the test polls. An entry may exist before
    // its samples are complete, which is why both the pointer and the ready flag are checked.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return cache->getAudioData (id) != nullptr && cache->getAudioData (id)->ready.load(); }))
        << "the sample never loaded";

    auto& samples = controller().getSampleListState();
    // The second file is neither written to disk nor requested from the cache, yet it still gets a
    // row and a record, only without audio data.
    samples.addFiles ({ file, file.getSiblingFile ("never-requested.wav") });
    rig->rebuildAndTake (samples);

    const auto& records = *rig->player.getSampleSteps().getRecords();
    ASSERT_EQ (records.size(), 2u);
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE (records[0].audioData, nullptr);
    // Comparing addresses shows that the record refers to the cache's own object and not to a
    // second copy of the audio.
    EXPECT_EQ (records[0].audioData, cache->getAudioData (id));
    EXPECT_TRUE (records[0].audioData->ready.load());
    EXPECT_EQ (records[0].audioData->buffer.getNumSamples(), 4410);
    EXPECT_EQ (records[1].audioData, nullptr) << "a file the cache was never asked for has no data";

    file.deleteFile();
}

} // namespace
