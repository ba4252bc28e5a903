// Every edit of the step model is one undo transaction followed by one change
// broadcast, including the edits that write several properties (follow-rule
// defaults, envelope normalisation, insert records, modulation kinds).
// An edit of a row that does not exist changes nothing but still broadcasts.

#include "tests/common/MessageLoop.h"
#include "tests/common/StepModel.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>

using namespace vxm;

namespace
{
// Fills each state with three rows, so row 1 has a neighbour on both sides and row 3 is the first
// one missing.
struct Model : vxmtest::StepModel
{
    Model()
    {
        samples.addFiles ({ juce::File ("/s/kick.wav"), juce::File ("/s/snare.wav"), juce::File ("/s/hat.wav") });

        for (int i = 0; i < 3; ++i)
        {
            amplitude.addRow (-1);
            pitch.addRow (-1);
            filter.addRow (-1);
            effects.addRow (-1);
            modulation.addDestination();
        }
    }

    // Joins all six trees, so an edit that strays into another state's tree also counts as a
    // change, and an undo has to bring back the whole document.
    juce::String text() const
    {
        juce::String all;
        for (auto* tree : { &sampleTree, &amplitudeTree, &pitchTree, &filterTree, &effectTree, &modulationTree })
            all << tree->toXmlString();
        return all;
    }
};

// Counts deliveries. JUCE sends change messages from the message loop and merges those still
// waiting for the same broadcaster, so the count is right only after the loop has run.
struct CountingListener : public juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

// One row of the table below: which state should broadcast, and the call to make. Both functions
// take the model as an argument, because each run builds a new one and the table must not hold on
// to any.
struct Edit
{
    const char* name;
    // Kept apart from apply, so that the listener can be attached to the right state before the
    // edit runs.
    std::function<juce::ChangeBroadcaster& (Model&)> broadcaster;
    std::function<void (Model&, int row)> apply;
    bool addressesARow = true; // false: the edit changes the document whatever row it is given
};

// Which state broadcasts.
juce::ChangeBroadcaster& samples (Model& m) { return m.samples; }
// These plain functions let the table name a state with one word, and turn each state into the
// broadcaster type they have in common.
juce::ChangeBroadcaster& amplitude (Model& m) { return m.amplitude; }
juce::ChangeBroadcaster& pitch (Model& m) { return m.pitch; }
juce::ChangeBroadcaster& filter (Model& m) { return m.filter; }
juce::ChangeBroadcaster& effects (Model& m) { return m.effects; }
juce::ChangeBroadcaster& modulation (Model& m) { return m.modulation; }

// The table that both table-driven tests walk through, so a new edit added here is checked on an
// existing row and, if it addresses a row, on missing ones too.
std::vector<Edit> allEdits()
{
    // The values have to differ from what a new row holds, since an edit that writes the value
    // already there would leave the text unchanged and fail the check for a change. Entries marked
    // false work on the list, add rows or match a file path; they change the document even when
    // the row given is missing, so the missing-row test passes over them. Duplicate and move aim
    // at place 0, which from row 1 really alters the order.
    return {
        // What every list shares, on rows and on the list node.
        { "removeRow", amplitude, [] (Model& m, int r) { m.amplitude.removeRow (r); } },
        { "duplicateRow", amplitude, [] (Model& m, int r) { m.amplitude.duplicateRow (r, 0); } },
        { "moveRow", amplitude, [] (Model& m, int r) { m.amplitude.moveRow (r, 0); } },
        { "setFollowRule", pitch, [] (Model& m, int r) { m.pitch.setFollowRule (r, 3); } },
        { "setFollowRule on the list", pitch, [] (Model& m, int) { m.pitch.setFollowRule (-1, 2); }, false },
        { "setStepChoice", filter, [] (Model& m, int r) { m.filter.setStepChoice (r, 101); } },
        { "setStepChoice on the list", filter, [] (Model& m, int) { m.filter.setStepChoice (-1, 101); }, false },
        { "setStepRepeat", effects, [] (Model& m, int r) { m.effects.setStepRepeat (r, 4); } },
        { "setRandomRange", samples, [] (Model& m, int r) { m.samples.setRandomRange (r, { 50, 152 }); } },
        { "setRandomRange on the list", samples, [] (Model& m, int) { m.samples.setRandomRange (-1, { 50, 152 }); }, false },
        { "setRandomChoices", amplitude, [] (Model& m, int r) { m.amplitude.setRandomChoices (r, { 50, 101 }); } },
        { "setRandomChoices on the list", amplitude, [] (Model& m, int) { m.amplitude.setRandomChoices (-1, { 50 }); }, false },
        { "setColour", pitch, [] (Model& m, int r) { m.pitch.setColour (r, 5); } },

        // Samples.
        { "addFiles", samples, [] (Model& m, int) { m.samples.addFiles ({ juce::File ("/s/a.wav"), juce::File ("/s/b.wav") }); }, false },
        { "replaceFilePath", samples, [] (Model& m, int) { m.samples.replaceFilePath ("/s/snare.wav", "/t/snare.wav"); }, false },
        { "setLength", samples, [] (Model& m, int r) { m.samples.setLength (r, 16); } },
        { "setLoopEnabled", samples, [] (Model& m, int r) { m.samples.setLoopEnabled (r, true); } },
        { "setLoopLength", samples, [] (Model& m, int r) { m.samples.setLoopLength (r, 900); } },
        { "setLoopFade", samples, [] (Model& m, int r) { m.samples.setLoopFade (r, 0.2); } },
        { "setStretchDiv", samples, [] (Model& m, int r) { m.samples.setStretchDiv (r, 80.0); } },
        { "setSpeed", samples, [] (Model& m, int r) { m.samples.setSpeed (r, 0.5); } },
        { "setSampleStart", samples, [] (Model& m, int r) { m.samples.setSampleStart (r, 1000); } },
        { "setSampleEnd", samples, [] (Model& m, int r) { m.samples.setSampleEnd (r, 2000); } },
        { "setPlayMode", samples, [] (Model& m, int r) { m.samples.setPlayMode (r, 7); } },
        { "setGain", samples, [] (Model& m, int r) { m.samples.setGain (r, -6.0); } },
        { "setTune", samples, [] (Model& m, int r) { m.samples.setTune (r, 7.0); } },
        { "setBpmEnabled", samples, [] (Model& m, int r) { m.samples.setBpmEnabled (r, true); } },
        { "setBpm", samples, [] (Model& m, int r) { m.samples.setBpm (r, 128.0); } },
        { "setFreeTime", samples, [] (Model& m, int r) { m.samples.setFreeTime (r, 250.0); } },
        { "setInsertType", samples, [] (Model& m, int r) { m.samples.setInsertType (r, 3); } },
        { "setInsertFilter", samples, [] (Model& m, int r) { m.samples.setInsertFilter (r, { 2, 80.0f, 0.5f, 0.1f }); } },
        { "setInsertPhaser", samples, [] (Model& m, int r) { m.samples.setInsertPhaser (r, { 6, 0.5f, 0.2f, 20.0f, 70.0f, 0.3f }); } },
        { "setInsertDelay", samples, [] (Model& m, int r) { m.samples.setInsertDelay (r, { 80.0f, 0.4f, 0.3f, true }); } },
        { "setInsertReverb", samples, [] (Model& m, int r) { m.samples.setInsertReverb (r, { 0.8f, 0.3f, 0.2f, 0.5f }); } },
        { "setInsertCrush", samples, [] (Model& m, int r) { m.samples.setInsertCrush (r, InsertCrushSettings (90.0f)); } },

        // Amplitude: an attack that overruns the step normalises inside the same transaction.
        { "amplitude addRow", amplitude, [] (Model& m, int r) { m.amplitude.addRow (r); }, false },
        { "amplitude setAttack", amplitude, [] (Model& m, int r) { m.amplitude.setAttack (r, 0.95); } },
        { "amplitude setHold", amplitude, [] (Model& m, int r) { m.amplitude.setHold (r, 0.2); } },
        { "amplitude setDecay", amplitude, [] (Model& m, int r) { m.amplitude.setDecay (r, 0.2); } },
        { "amplitude setRelease", amplitude, [] (Model& m, int r) { m.amplitude.setRelease (r, 0.9); } },
        { "amplitude setSustain", amplitude, [] (Model& m, int r) { m.amplitude.setSustain (r, 0.5); } },
        { "amplitude setPan", amplitude, [] (Model& m, int r) { m.amplitude.setPan (r, -0.3); } },
        { "amplitude setGain", amplitude, [] (Model& m, int r) { m.amplitude.setGain (r, 2.0); } },
        { "amplitude setFixedLength", amplitude, [] (Model& m, int r) { m.amplitude.setFixedLength (r, false); } },

        { "pitch addRow", pitch, [] (Model& m, int r) { m.pitch.addRow (r); }, false },
        { "pitch setPitch", pitch, [] (Model& m, int r) { m.pitch.setPitch (r, 67.0); } },
        { "pitch setAttack", pitch, [] (Model& m, int r) { m.pitch.setAttack (r, 0.95); } },
        { "pitch setHold", pitch, [] (Model& m, int r) { m.pitch.setHold (r, 0.2); } },
        { "pitch setDecay", pitch, [] (Model& m, int r) { m.pitch.setDecay (r, 0.9); } },
        { "pitch setRelease", pitch, [] (Model& m, int r) { m.pitch.setRelease (r, 0.2); } },
        { "pitch setSustain", pitch, [] (Model& m, int r) { m.pitch.setSustain (r, 0.5); } },
        { "pitch setEnvAmount", pitch, [] (Model& m, int r) { m.pitch.setEnvAmount (r, 0.5); } },
        { "pitch setPitchEnvAmount", pitch, [] (Model& m, int r) { m.pitch.setPitchEnvAmount (r, -0.5); } },
        { "pitch setFixedLength", pitch, [] (Model& m, int r) { m.pitch.setFixedLength (r, false); } },

        { "filter addRow", filter, [] (Model& m, int r) { m.filter.addRow (r); }, false },
        { "filter setAttack", filter, [] (Model& m, int r) { m.filter.setAttack (r, 0.95); } },
        { "filter setHold", filter, [] (Model& m, int r) { m.filter.setHold (r, 0.9); } },
        { "filter setDecay", filter, [] (Model& m, int r) { m.filter.setDecay (r, 0.2); } },
        { "filter setRelease", filter, [] (Model& m, int r) { m.filter.setRelease (r, 0.2); } },
        { "filter setSustain", filter, [] (Model& m, int r) { m.filter.setSustain (r, 0.5); } },
        { "filter setCutoff", filter, [] (Model& m, int r) { m.filter.setCutoff (r, 100.0); } },
        { "filter setResonance", filter, [] (Model& m, int r) { m.filter.setResonance (r, 0.6); } },
        { "filter setEnvAmount", filter, [] (Model& m, int r) { m.filter.setEnvAmount (r, 0.5); } },
        { "filter setFilterEnvAmount", filter, [] (Model& m, int r) { m.filter.setFilterEnvAmount (r, -0.5); } },
        { "filter setFilterType", filter, [] (Model& m, int r) { m.filter.setFilterType (r, 3); } },
        { "filter setFixedLength", filter, [] (Model& m, int r) { m.filter.setFixedLength (r, false); } },

        { "effects addRow", effects, [] (Model& m, int r) { m.effects.addRow (r); }, false },
        { "setDelaySend", effects, [] (Model& m, int r) { m.effects.setDelaySend (r, 30.0); } },
        { "setReverbSend", effects, [] (Model& m, int r) { m.effects.setReverbSend (r, 40.0); } },
        { "setPlateSend", effects, [] (Model& m, int r) { m.effects.setPlateSend (r, 50.0); } },

        // Modulation rows.
        { "addDestination", modulation, [] (Model& m, int) { m.modulation.addDestination(); }, false },
        { "removeDestination", modulation, [] (Model& m, int r) { m.modulation.removeDestination (r); } },
        { "setSource", modulation, [] (Model& m, int r) { m.modulation.setSource (r, 7); } },
        { "setDestination", modulation, [] (Model& m, int r) { m.modulation.setDestination (r, 2); } },
        { "setDepth", modulation, [] (Model& m, int r) { m.modulation.setDepth (r, 0.5f); } },
        { "setRangeMin", modulation, [] (Model& m, int r) { m.modulation.setRangeMin (r, -5.0f); } },
        { "setRangeMax", modulation, [] (Model& m, int r) { m.modulation.setRangeMax (r, 5.0f); } },
        { "setDestinationStep", modulation, [] (Model& m, int r) { m.modulation.setDestinationStep (r, 101); } },
    };
}

// Holds the JUCE set-up that the tests share and the run that measures one edit on a new model.
struct ModelEditTest : public ::testing::Test
{
    static void SetUpTestSuite() { juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // Shuts JUCE down when the suite ends, instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { juceInitialiser.reset(); }

    static void runMessageLoop() { vxmtest::runPendingMessages(); }

    // What one edit did. The counts cover the edit alone, without the set-up before it or the undo
    // after it.
    struct Outcome
    {
        int transactions, broadcasts;
        // undoneExactly is also true for an edit that made no transaction and wrote nothing, so it
        // says something only together with the transaction count.
        bool changed, undoneExactly;
    };

    // Builds a model, applies one edit and measures it by comparing text, undo entries and
    // broadcasts before and after. The order matters: pending messages are drained, then the
    // listener is attached, then the edit runs, then the messages run again, and the undo comes
    // last.
    static Outcome run (const Edit& edit, int row)
    {
        Model model;
        CountingListener listener;
        // Delivers the broadcasts left over from filling the model. Without this they would arrive
        // after the listener is attached and be counted as the edit's own.
        runMessageLoop();

        auto& broadcaster = edit.broadcaster (model);
        broadcaster.addChangeListener (&listener);

        const auto before = model.text();
        // Filling the model has already left undo entries, so only the difference counts.
        const int transactionsBefore = model.undoManager.getUndoDescriptions().size();

        edit.apply (model, row);
        // The broadcast is still waiting after apply returns; the listener hears of it here.
        runMessageLoop();

        Outcome outcome;
        outcome.transactions = model.undoManager.getUndoDescriptions().size() - transactionsBefore;
        // Read before the undo below, which may broadcast too.
        outcome.broadcasts = listener.count;
        // Taken before the undo as well, or a properly undone edit would look as if it had changed
        // nothing.
        outcome.changed = model.text() != before;

        // Undoing one transaction brings back everything the edit wrote.
        if (outcome.transactions == 1)
            model.undoManager.undo();
        // With no transaction there is no undo, because undoing then would take back a step of the
        // set-up. With two or more there is none either, so the text still differs and the value
        // is false.
        outcome.undoneExactly = model.text() == before;

        // The listener is declared after the model and so destroyed before it. Removing it here
        // keeps a broadcast still waiting from the undo from reaching an object that is gone.
        broadcaster.removeChangeListener (&listener);
        return outcome;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};
} // namespace

TEST_F (ModelEditTest, EachEditIsOneTransactionAndOneBroadcast)
{
    for (const auto& edit : allEdits())
    {
        SCOPED_TRACE (edit.name);
        // Row 1 is the middle of three, so removing, moving and duplicating have rows on both
        // sides to keep in order.
        const auto outcome = run (edit, 1);

        EXPECT_TRUE (outcome.changed);
        // An edit that writes several properties, such as an attack of 0.95 that also shortens the
        // other times, still has to be a single step for the user to undo.
        EXPECT_EQ (outcome.transactions, 1);
        EXPECT_EQ (outcome.broadcasts, 1);
        EXPECT_TRUE (outcome.undoneExactly);
    }
}

TEST_F (ModelEditTest, AnEditOfAMissingRowChangesNothingButStillBroadcasts)
{
    for (const auto& edit : allEdits())
    {
        if (! edit.addressesARow)
            continue;

        // Three is the first place past the end of rows 0 to 2, and 99 is far past it. -2 is used
        // and not -1, because -1 addresses the list itself in several setters.
        for (const int row : { 3, 99, -2 })
        {
            SCOPED_TRACE (juce::String (edit.name) + " on row " + juce::String (row));
            const auto outcome = run (edit, row);

            EXPECT_FALSE (outcome.changed);
            // Not even an empty transaction may remain, as it would show up as an undo step that
            // does nothing.
            EXPECT_EQ (outcome.transactions, 0);
            EXPECT_EQ (outcome.broadcasts, 1);
        }
    }
}

// Load errors are marks on the rows for listeners to see and are not part of the edit history, so
// they have to stay out of the undo list.
TEST_F (ModelEditTest, LoadErrorsBroadcastWithoutBecomingAnEdit)
{
    Model model;
    CountingListener listener;
    // Drains the set-up's broadcasts before the listener is attached, so the counts below start
    // from zero.
    runMessageLoop();
    model.samples.addChangeListener (&listener);
    const int transactionsBefore = model.undoManager.getUndoDescriptions().size();

    // Errors are reported by sample id and read back by row, so the state has to find the row that
    // uses the sample.
    model.samples.setLoadErrors ({ model.samples.getSampleId (1) });
    runMessageLoop();

    EXPECT_TRUE (model.samples.getLoadError (1));
    // The count is the same as before: the report reached the listeners without adding an undo
    // step.
    EXPECT_EQ (model.undoManager.getUndoDescriptions().size(), transactionsBefore);
    EXPECT_EQ (listener.count, 1);

    // The cache tells every instance of each failure; a report that changes
    // no mark here tells the list's listeners (the Player, which reads every
    // row again) nothing.
    model.samples.setLoadErrors ({ model.samples.getSampleId (1) });
    vxmtest::runPendingMessages();
    // Still the one from the first report. The loop has run in between, so a second broadcast
    // would have been counted by now.
    EXPECT_EQ (listener.count, 1);

    // Undoing the last edit leaves the flag where it is.
    model.undoManager.undo();
    EXPECT_TRUE (model.samples.getLoadError (1));

    // Detached before the listener goes out of scope, which happens before the model is destroyed.
    model.samples.removeChangeListener (&listener);
}
