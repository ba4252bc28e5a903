// The snapshot undo over a small document made of a real amplitude list and a
// master gain, reloaded the way the preset loader does it: the current gain
// wins over the stored one.

#include "model/AmplitudeListState.h"
#include "model/Undo.h"
#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <juce_events/juce_events.h>

using namespace vxm;

namespace
{
struct Document
{
    juce::UndoManager undoManager;
    juce::ValueTree amplitudeTree { IDs::AmplitudeList };
    AmplitudeListState amplitude { amplitudeTree, &undoManager };
    double masterGain = 0.0;
    int restores = 0;

    Document() { amplitude.addRow (-1); }

    juce::String getStateAsText() const
    {
        juce::XmlElement root ("vexmore");
        auto* gain = root.createNewChildElement ("PARAM");
        gain->setAttribute ("id", "gain");
        gain->setAttribute ("value", masterGain);
        root.addChildElement (amplitude.createXml().release());
        return root.toString();
    }

    // Like the processor's preset-text loader: the current master gain
    // replaces the stored one before the document is installed.
    void loadPresetText (const juce::String& text)
    {
        ++restores;
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "gain")
                param->setAttribute ("value", masterGain);

        if (auto* list = xml->getChildByName (IDs::AmplitudeList))
            amplitude.replaceState (juce::ValueTree::fromXml (*list));

        amplitude.rebuildRowIndex();

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "gain")
                masterGain = param->getDoubleAttribute ("value");
    }

    double pan() const
    {
        AmplitudeRowData data;
        amplitude.getRowData (0, data);
        return data.pan;
    }
};

struct CountingListener : public juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

struct SnapshotUndoTest : public ::testing::Test
{
    static void SetUpTestSuite() { juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInitialiser.reset(); }

    SnapshotUndoTest()
    {
        // Ticks are driven by hand, so each one lands exactly where the test means it to.
        undo.stopTimer();
        undo.addChangeListener (&broadcasts);
    }

    ~SnapshotUndoTest() override { undo.removeChangeListener (&broadcasts); }

    int broadcastsSince()
    {
        vxmtest::runPendingMessages();
        return std::exchange (broadcasts.count, 0);
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;

    Document document;
    Undo undo { [this] { return document.getStateAsText(); },
                [this] (const juce::String& text) { document.loadPresetText (text); } };
    CountingListener broadcasts;
};
} // namespace

TEST_F (SnapshotUndoTest, SnapshotsAreKeptOnlyWhenTheDocumentChanged)
{
    EXPECT_FALSE (undo.canUndo());

    undo.timerCallback(); // the first snapshot is the starting point
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 0);

    for (int i = 0; i < 5; ++i)
        undo.timerCallback();
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 0);

    document.amplitude.setPan (0, 0.5);
    undo.timerCallback();
    EXPECT_TRUE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 1);
}

TEST_F (SnapshotUndoTest, AnUnchangedDocumentIsNotWrittenOutAgain)
{
    // Writing out a document of 100,000 rows takes most of a second: a tick
    // takes the text only when the owner's count of changes has moved.
    juce::uint64 version = 0;
    int textsTaken = 0;
    Undo counted { [&] { ++textsTaken; return document.getStateAsText(); },
                   [&] (const juce::String& text) { document.loadPresetText (text); ++version; },
                   [&] { return version; } };
    counted.stopTimer();

    counted.timerCallback();
    for (int i = 0; i < 10; ++i)
        counted.timerCallback();
    EXPECT_EQ (textsTaken, 1);
    EXPECT_FALSE (counted.canUndo());

    document.amplitude.setPan (0, 0.5);
    ++version;
    counted.timerCallback();
    counted.timerCallback();
    EXPECT_EQ (textsTaken, 2);
    ASSERT_TRUE (counted.canUndo());

    // The undo reads back what it loaded; the ticks after it write nothing more.
    counted.undo();
    EXPECT_DOUBLE_EQ (document.pan(), 0.0);
    const auto afterUndo = textsTaken;
    counted.timerCallback();
    EXPECT_EQ (textsTaken, afterUndo);

    // A reset starts again from the document as it is.
    counted.reset();
    counted.timerCallback();
    EXPECT_EQ (textsTaken, afterUndo + 1);
}

namespace
{
/** The instrument, counting how often it writes the document for the history and the host's mark. */
struct CountingProcessor : VexmoreAudioProcessor
{
    juce::String getStateTextWithoutParameters() override
    {
        ++textsTaken;
        return VexmoreAudioProcessor::getStateTextWithoutParameters();
    }

    int textsTaken = 0;
};
} // namespace

TEST_F (SnapshotUndoTest, TheInstrumentsUndoWritesTheDocumentOnlyAfterAChange)
{
    CountingProcessor processor;
    auto& controller = processor.getController();
    auto& history = controller.getUndo();
    history.stopTimer();
    history.timerCallback();

    auto* gain = processor.getParameterState().getParameter ("gain");
    auto* macro = processor.getParameterState().getParameter ("macro_1");

    // Each kind of change the document can see: a row, a parameter the
    // musician turns (a gesture), a macro name and the plate flag. A parameter
    // the host moves, from its own thread as automation comes or from the
    // message thread as a stopped host does, is no edit of the musician's.
    struct Change
    {
        const char* name;
        std::function<void()> apply;
        bool isAnEdit;
    };

    const Change changes[] {
        { "row", [&] { controller.getAmplitudeListState().addRow (-1); }, true },
        { "turned knob", [&] { gain->beginChangeGesture(); gain->setValueNotifyingHost (0.3f); gain->endChangeGesture(); }, true },
        { "automation", [&] { std::thread ([&] { macro->setValueNotifyingHost (0.7f); }).join(); }, false },
        { "host's own setting", [&] { macro->setValueNotifyingHost (0.2f); }, false },
        { "macro name", [&] { processor.setMacroName (1, "Wobble"); }, true },
        { "plate flag", [&] { processor.toggleEditPlate(); }, true },
    };

    for (const auto& [name, apply, isAnEdit] : changes)
    {
        SCOPED_TRACE (name);
        const auto before = processor.textsTaken;
        for (int i = 0; i < 3; ++i)
            history.timerCallback();
        EXPECT_EQ (processor.textsTaken, before);

        const auto steps = controller.canUndo();
        apply();
        history.timerCallback();
        EXPECT_EQ (processor.textsTaken, before + (isAnEdit ? 1 : 0));
        if (isAnEdit)
            EXPECT_TRUE (controller.canUndo() || steps);
    }
}

TEST_F (SnapshotUndoTest, ARestoreIsWrittenOnceForTheHistoryAndTheHostsMark)
{
    VexmoreAudioProcessor source;
    source.getController().getPitchListState().addRow (-1);
    source.setMacroName (0, juce::String::fromUTF8 ("\xf0\x9f\x98\x80 wobble"));
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // An editor is open: its history takes the restored document as its first step.
    CountingProcessor processor;
    auto& history = processor.getController().getUndo();
    history.editorOpened();
    history.stopTimer();

    processor.textsTaken = 0;
    ASSERT_TRUE (processor.restoreHostState (state.getData(), (int) state.getSize()));
    history.timerCallback();
    history.timerCallback();
    EXPECT_EQ (processor.textsTaken, 1);
    EXPECT_FALSE (processor.getController().canUndo());

    // The next edit is written once more, and is a step back to the restored document.
    processor.setMacroName (1, "Sweep");
    history.timerCallback();
    EXPECT_EQ (processor.textsTaken, 2);
    ASSERT_TRUE (processor.getController().canUndo());
    processor.getController().undo();
    EXPECT_EQ (processor.getMacroName (1), source.getMacroName (1));
    EXPECT_EQ (processor.getMacroName (0), source.getMacroName (0));
    history.editorClosed();
}

TEST_F (SnapshotUndoTest, UndoWalksBackThroughEditsWhateverTheMasterGainDid)
{
    // Three edits, one of them a master-gain change. The loader keeps the gain,
    // so no restored document matches its stored text exactly once the gain
    // has moved; undo must still walk all the way back and never stall.
    struct Edit
    {
        const char* what;
        std::function<void (Document&)> apply;
    };

    const Edit pan { "pan", [] (Document& d) { d.amplitude.setPan (0, 0.5); } };
    const Edit rowGain { "row gain", [] (Document& d) { d.amplitude.setGain (0, 3.0); } };
    const Edit master { "master gain", [] (Document& d) { d.masterGain = -6.0; } };
    const Edit sustain { "sustain", [] (Document& d) { d.amplitude.setSustain (0, 0.25); } };

    const std::vector<Edit> orders[] = { { master, pan, rowGain }, { pan, master, rowGain }, { pan, rowGain, master },
                                         { sustain, master, pan } };

    for (const auto& edits : orders)
    {
        SCOPED_TRACE (juce::String (edits[0].what) + ", " + edits[1].what + ", " + edits[2].what);
        document.loadPresetText (Document().getStateAsText());
        document.masterGain = 0.0;
        undo.reset();
        undo.timerCallback();

        // What each snapshot holds, besides the gain the loader will keep anyway.
        std::vector<juce::String> listAfter { document.amplitude.toXmlString() };

        for (const auto& edit : edits)
        {
            edit.apply (document);
            undo.timerCallback();
            listAfter.push_back (document.amplitude.toXmlString());
        }

        broadcastsSince();

        for (int back = 2; back >= 0; --back)
        {
            ASSERT_TRUE (undo.canUndo());
            undo.undo();
            EXPECT_EQ (document.amplitude.toXmlString(), listAfter[(size_t) back]) << "after undo to " << back;
            EXPECT_EQ (document.masterGain, -6.0); // undo never moves the master gain

            // The ticks after a restore find nothing new.
            undo.timerCallback();
            undo.timerCallback();
            EXPECT_EQ (broadcastsSince(), 1);
        }

        EXPECT_FALSE (undo.canUndo());
    }
}

TEST_F (SnapshotUndoTest, TheInstrumentsUndoKeepsTheMasterGain)
{
    // The same rule as above, through the plug-in's own Controller and preset loader.
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& history = controller.getUndo();
    history.stopTimer();
    auto& amplitude = controller.getAmplitudeListState();
    auto* gain = processor.getParameterState().getParameter ("gain");

    amplitude.addRow (-1);
    history.timerCallback();
    const auto panOf = [&amplitude]
    {
        AmplitudeRowData data;
        amplitude.getRowData (0, data);
        return data.pan;
    };

    amplitude.setPan (0, 0.5);
    history.timerCallback();
    gain->beginChangeGesture(); // the musician turns the knob
    gain->setValueNotifyingHost (0.3f);
    gain->endChangeGesture();
    history.timerCallback();
    amplitude.setPan (0, -0.5);
    history.timerCallback();

    const double pans[] = { 0.5, 0.5, 0.0 }; // the gain step undoes to the same rows
    for (const auto pan : pans)
    {
        ASSERT_TRUE (controller.canUndo());
        controller.undo();
        EXPECT_DOUBLE_EQ (panOf(), pan);
        EXPECT_NEAR (gain->getValue(), 0.3f, 1.0e-3f);
        history.timerCallback();
    }

    EXPECT_FALSE (controller.canUndo());
}

TEST_F (SnapshotUndoTest, AnEditAfterAnUndoBecomesTheNewestStep)
{
    undo.timerCallback();
    document.amplitude.setPan (0, 0.25);
    undo.timerCallback();
    document.masterGain = 2.0;
    undo.timerCallback();

    undo.undo(); // back to pan 0.25, gain stays
    document.amplitude.setSustain (0, 0.5);
    undo.timerCallback();

    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (document.pan(), 0.25);
    EXPECT_EQ (document.amplitude.getRowId (0), 50);

    AmplitudeRowData data;
    document.amplitude.getRowData (0, data);
    EXPECT_EQ (data.sustain, 1.0);
}

TEST_F (SnapshotUndoTest, HistoryKeepsTheNewest150)
{
    undo.timerCallback(); // pan 0

    for (int i = 1; i <= 150; ++i)
    {
        document.amplitude.setPan (0, i / 1000.0);
        undo.timerCallback();
    }

    // 151 distinct snapshots: the one with pan 0 has gone.
    int undos = 0;

    while (undo.canUndo())
    {
        undo.undo();
        ++undos;
    }

    EXPECT_EQ (undos, 149);
    EXPECT_EQ (document.pan(), 0.001);
}

TEST_F (SnapshotUndoTest, ASuspendedGestureBecomesOneStep)
{
    undo.timerCallback();
    broadcastsSince();

    undo.suspended = true;

    for (int i = 1; i <= 10; ++i)
    {
        document.amplitude.setAttack (0, i / 100.0);
        undo.timerCallback();
    }

    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 0);

    undo.suspended = false;
    undo.timerCallback();
    EXPECT_EQ (broadcastsSince(), 1);

    undo.undo();
    EXPECT_FALSE (undo.canUndo());

    AmplitudeRowData data;
    document.amplitude.getRowData (0, data);
    EXPECT_EQ (data.attack, 0.01);
}

TEST_F (SnapshotUndoTest, ResetForgetsEverything)
{
    undo.timerCallback();
    for (double pan : { 0.1, 0.2 })
    {
        document.amplitude.setPan (0, pan);
        undo.timerCallback();
    }
    broadcastsSince();

    undo.reset();
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 1);

    undo.timerCallback(); // the current document becomes the first snapshot, quietly
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (broadcastsSince(), 0);

    document.amplitude.setPan (0, 0.3);
    undo.timerCallback();
    EXPECT_TRUE (undo.canUndo());
}

TEST_F (SnapshotUndoTest, NothingToGoBackToLeavesTheDocumentAlone)
{
    undo.undo();
    undo.timerCallback();
    undo.undo();

    EXPECT_EQ (document.restores, 0);
    EXPECT_EQ (broadcastsSince(), 0);

    document.amplitude.setPan (0, 0.4);
    undo.timerCallback();
    ASSERT_TRUE (undo.canUndo());
}

TEST_F (SnapshotUndoTest, TheTimerTakesSnapshotsTwiceASecondWhileAnEditorIsOpen)
{
    Undo running { [this] { return document.getStateAsText(); },
                   [this] (const juce::String& text) { document.loadPresetText (text); } };

    EXPECT_FALSE (running.isTimerRunning()) << "without an editor nothing edits the document as the musician";

    // Opening keeps the starting point at once, quietly.
    running.editorOpened();
    EXPECT_TRUE (running.isTimerRunning());
    EXPECT_EQ (running.getTimerInterval(), 500);
    EXPECT_FALSE (running.canUndo());

    // The running timer itself takes the edit.
    document.amplitude.setPan (0, -0.5);
    ASSERT_TRUE (vxmtest::waitFor ([&] { return running.canUndo(); }));
    running.undo();
    EXPECT_EQ (document.pan(), 0.0);

    // A second window keeps it running; an edit made just before the last one
    // closes is still a step, and the timer stops.
    running.editorOpened();
    running.editorClosed();
    EXPECT_TRUE (running.isTimerRunning());
    document.amplitude.setPan (0, 0.25);
    running.editorClosed();
    EXPECT_FALSE (running.isTimerRunning());
    ASSERT_TRUE (running.canUndo());
    running.undo();
    EXPECT_EQ (document.pan(), 0.0);
}

namespace
{
/** How a host moves the parameters it owns: from its audio thread while its
    transport plays an automation lane, or from the message thread while it is
    stopped (a locate, its own controls). Neither is the musician's edit. */
struct HostMove
{
    const char* name;
    void (*apply) (juce::AudioProcessorParameter&, float);
};

const HostMove hostMoves[] {
    { "automation played", [] (juce::AudioProcessorParameter& p, float v) { std::thread ([&] { p.setValueNotifyingHost (v); }).join(); } },
    { "set while stopped", [] (juce::AudioProcessorParameter& p, float v) { p.setValueNotifyingHost (v); } },
};

double rowGainOf (VexmoreAudioProcessor& processor)
{
    AmplitudeRowData data;
    processor.getController().getAmplitudeListState().getRowData (0, data);
    return data.gain;
}

void turnAsTheMusician (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}
} // namespace

TEST_F (SnapshotUndoTest, HostMovedParametersNeverBuryTheMusiciansEdit)
{
    for (const auto& move : hostMoves)
    {
        SCOPED_TRACE (move.name);
        VexmoreAudioProcessor processor;
        auto& controller = processor.getController();
        auto& history = controller.getUndo();
        history.stopTimer();
        auto& parameters = processor.getParameterState();
        auto* macro = parameters.getParameter ("macro_1");
        auto* offset = parameters.getParameter ("filter_offset");

        controller.getAmplitudeListState().addRow (-1);
        history.timerCallback();
        controller.getAmplitudeListState().setGain (0, -9.0);
        history.timerCallback();

        // Twice as many ticks as the history holds, each with the lanes moved.
        float macroValue = 0.0f, offsetValue = 0.0f;
        for (int tick = 0; tick < 2 * (int) Undo::maxSnapshots; ++tick)
        {
            macroValue = (float) (tick % 17) / 16.0f;
            offsetValue = 1.0f - (float) (tick % 5) / 4.0f;
            move.apply (*macro, macroValue);
            move.apply (*offset, offsetValue);
            history.timerCallback();
        }

        ASSERT_TRUE (controller.canUndo());
        controller.undo();
        EXPECT_EQ (rowGainOf (processor), 0.0) << "one undo brings the edit back";
        EXPECT_FALSE (controller.canUndo()) << "the lanes left no steps of their own";

        // The undo leaves the lanes where the host put them.
        EXPECT_FLOAT_EQ (macro->getValue(), macroValue);
        EXPECT_FLOAT_EQ (offset->getValue(), offsetValue);
        move.apply (*macro, 0.25f);
        history.timerCallback();
        EXPECT_FALSE (controller.canUndo());
    }
}

TEST_F (SnapshotUndoTest, UndoingAKnobTurnMovesOnlyThatKnob)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& history = controller.getUndo();
    history.stopTimer();
    auto& parameters = processor.getParameterState();
    auto* turned = parameters.getParameter ("macro_2");
    auto* automated = parameters.getParameter ("macro_1");
    const auto turnedFrom = turned->getValue();

    history.timerCallback();
    automated->setValueNotifyingHost (0.1f);
    turnAsTheMusician (*turned, 0.9f);
    history.timerCallback();
    automated->setValueNotifyingHost (0.8f);
    history.timerCallback();

    ASSERT_TRUE (controller.canUndo());
    controller.undo();
    EXPECT_FLOAT_EQ (turned->getValue(), turnedFrom);
    EXPECT_FLOAT_EQ (automated->getValue(), 0.8f) << "undo fought the host's lane";
    EXPECT_FALSE (controller.canUndo());

    // The turn back is the undo's own, not a new step.
    for (int i = 0; i < 3; ++i)
        history.timerCallback();
    EXPECT_FALSE (controller.canUndo());
}

// A host duplicates a track: a new instance takes the first one's state, and
// the host then sets the parameters its lanes hold. The copy has no edits.
TEST_F (SnapshotUndoTest, ARestoredCopyHasNothingToUndo)
{
    juce::MemoryBlock project;
    {
        VexmoreAudioProcessor original;
        original.getController().getAmplitudeListState().addRow (-1);
        original.getController().getAmplitudeListState().setGain (0, -9.0);
        original.setMacroName (0, "Sweep");
        original.getStateInformation (project);
    }

    for (const auto& move : hostMoves)
    {
        SCOPED_TRACE (move.name);
        VexmoreAudioProcessor copy;
        auto& history = copy.getController().getUndo();
        history.stopTimer();
        history.timerCallback();

        copy.setStateInformation (project.getData(), (int) project.getSize());
        history.timerCallback();
        for (auto* parameter : copy.getParameters())
            move.apply (*parameter, 1.0f - parameter->getValue());
        vxmtest::runPendingMessages();
        for (int i = 0; i < 4; ++i)
            history.timerCallback();

        EXPECT_EQ (rowGainOf (copy), -9.0);
        EXPECT_FALSE (copy.getController().canUndo());
    }
}
