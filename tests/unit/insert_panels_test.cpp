// The insert panel under the sample editor on a real processor: the five
// effect panels' value texts and typed readings, which panel a row shows,
// how control edits reach the row (and only the row the panel shows), the
// clamped values written back once, the chevrons, the layout at each UI
// scale, and pictures of every panel inside the window.

#include "tests/common/FactoryContent.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/PluginEditor.h"
#include "ui/sample/InsertValueText.h"
#include "ui/sample/SampleEditorExtras.h"

#include <vector>

namespace
{
// The call on the right does the work while statics are initialised, before any test runs. Nothing
// reads the constant itself, hence maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using List = vxm::SelectionModel::ListType;

// Counts the change callbacks that arrive between two calls of take(), so a test can tell how
// often the sample list reported a write.
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // JUCE change messages wait in the message queue, so the queue is run first and what is still
    // pending is counted as well. The count then goes back to zero: a take() whose result is
    // dropped discards the messages of the setup before it.
    int take()
    {
        runPendingMessages();
        return std::exchange (count, 0);
    }
    int count = 0;
};

//==============================================================================
TEST (InsertPanelTexts, KnobsShowTheirValuesInTheirOwnUnits)
{
    // The panels are built on their own, without a processor or a row, because the text functions
    // belong to the knobs. They must outlive the table below, which holds references to their
    // knobs.
    vxm::FilterParams filter;
    vxm::PhaserParams phaser;
    vxm::ReverbParams reverb;
    vxm::DelayParams delay;
    vxm::CrushParams crush;

    struct Case
    {
        juce::Slider& knob;
        double value;
        const char* text;
    };
    // Frequency texts follow exp (0.05 * value + 3): 70 gives exp (6.5) = 665.1 Hz and 140 gives
    // exp (10) = 22026 Hz, shown as 22.0kHz. The crush rate departs from that curve at its top:
    // 154 would come to about 44.4 kHz but must read 44.1kHz. Percentages are cut, not rounded, so
    // 0.999 reads 99%. Yet 0.29 must read 29%, although 0.29 * 100 falls just below 29 in double
    // arithmetic. Drive reads 1 + 10 * value, also cut: 0.55 gives 6.5, shown as 6.
    const Case cases[] {
        { filter.freqKnob, 70.0, "665.1Hz" },   { filter.freqKnob, 140.0, "22.0kHz" },
        { filter.freqKnob, 0.0, "20.1Hz" },     { filter.resKnob, 0.999, "99%" },
        { filter.resKnob, 0.0, "0%" },          { filter.driveKnob, 0.0, "1" },
        { filter.driveKnob, 1.0, "11" },        { filter.driveKnob, 0.55, "6" },
        { crush.rateKnob, 154.0, "44.1kHz" },   { crush.rateKnob, 32.0, "99.5Hz" },
        { phaser.polesKnob, 4.0, "4" },         { phaser.polesKnob, 18.0, "18" },
        { phaser.minFreqKnob, 30.0, "90.0Hz" }, { phaser.maxFreqKnob, 100.0, "3.0kHz" },
        { phaser.positionKnob, 0.0, "0.0" },    { phaser.positionKnob, -0.5, "-0.5" },
        { delay.timeKnob, 50.0, "50.0ms" },     { delay.feedbackKnob, 0.6, "60%" },
        { reverb.sizeKnob, 0.29, "29%" },       { reverb.mixKnob, 0.57, "57%" },
    };

    for (const auto& c : cases)
    {
        // The text is made from the value the knob holds after its own range and step were
        // applied, not from the number in the table.
        c.knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (c.knob.getTextFromValue (c.knob.getValue()), c.text) << c.value;
    }

    // At exactly 1 kHz the text stays in hertz.
    EXPECT_EQ (vxm::InsertValueText::frequency ((std::log (1000.0) - 3.0) / 0.05), "1000.0Hz");
}

// The reverse of the texts above: a frequency goes through (ln (hertz) - 3) / 0.05. Text without a
// number reads as 0.
TEST (InsertPanelTexts, TypedValuesAreReadBackOntoTheKnobsScale)
{
    vxm::FilterParams filter;
    vxm::DelayParams delay;
    vxm::CrushParams crush;

    struct Case
    {
        juce::Slider& knob;
        const char* text;
        double value;
    };
    // 2.2KHZ shows that the unit's case does not matter: ln (2200) is 7.696, which gives 93.92 and
    // lands on 93.9. A drive of 6 returns to (6 - 1) / 10 = 0.5, even though 0.55 is shown as 6
    // too. 5 Hz works out at about -28 on the curve, so the crush knob stops at its lower end, 32.
    const Case cases[] {
        { filter.freqKnob, "665.1Hz", 70.0 }, { filter.freqKnob, "22 kHz", 140.0 },
        { filter.freqKnob, "2.2KHZ", 93.9 },  { filter.freqKnob, "none", 0.0 },
        { filter.resKnob, "45%", 0.45 },      { filter.driveKnob, "11", 1.0 },
        { filter.driveKnob, "6", 0.5 },       { delay.timeKnob, "120ms", 120.0 },
        { delay.mixKnob, "abc", 0.0 },        { crush.rateKnob, "44.1kHz", 153.9 },
        { crush.rateKnob, "5Hz", 32.0 },
    };

    for (const auto& c : cases)
    {
        // Setting the parsed value on the knob applies its range and step, so the comparison below
        // is with what a user would end up with, not with the raw result of the parser.
        c.knob.setValue (c.knob.getValueFromText (c.text), juce::dontSendNotification);
        EXPECT_NEAR (c.knob.getValue(), c.value, 0.051) << c.text;
    }
}

//==============================================================================
class InsertPanelTest : public ShellTest
{
protected:
    // Gives the fixture a list of four rows, indices 0 to 3, which the tests rely on when they
    // name rows. The counter is registered last, after loading has finished and its messages have
    // been delivered, so adding the samples does not show up in rowWrites.
    InsertPanelTest()
    {
        juce::Array<juce::File> files;
        for (auto name : { "kick.wav", "snare.wav", "hat.wav", "clap.wav" })
        {
            files.add (folder.file (name));
            writeSampleFile (files.getLast(), SampleFormat::wav16, makeNoise (1, 2000), 44100.0);
        }
        controller().addSamples (files);
        waitFor ([this] { return ! cache->isLoading(); });
        runPendingMessages();

        extras.setBounds (0, 0, 1000, 150);
        samples().addChangeListener (&rowWrites);
    }

    // The sample list belongs to the base fixture and outlives this class's members. Without this
    // call it would keep a pointer to a destroyed counter.
    ~InsertPanelTest() override { samples().removeChangeListener (&rowWrites); }

    vxm::SampleListState& samples() { return controller().getSampleListState(); }
    juce::ValueTree row (int index) { return samples().getState().getChild (index); }

    // Replaces the selection with exactly these rows. Passing false to selectRow adds to the
    // selection, so two indices give a multiple selection and an empty vector gives none. The
    // queue is run at the end, so the panel has followed the selection by the time this returns.
    void select (const std::vector<int>& rows)
    {
        controller().clearSelection();
        for (auto r : rows)
            controller().selectRow (r, List::samples, false);
        runPendingMessages();
    }

    // Asks for a panel's own visible flag. The strip in this fixture is not on the desktop, so
    // isShowing() would be false for all of them.
    std::vector<juce::Component*> visiblePanels()
    {
        std::vector<juce::Component*> shown;
        for (juce::Component* panel : panels())
            if (panel->isVisible())
                shown.push_back (panel);
        return shown;
    }

    // The order is that of the insert types, from 1 for the filter to 5 for the crusher.
    std::vector<juce::Component*> panels()
    {
        return { &extras.getFilterParams(), &extras.getPhaserParams(), &extras.getReverbParams(),
                 &extras.getDelayParams(), &extras.getCrushParams() };
    }

    // Members are destroyed from the last to the first, so the folder with the sample files goes
    // after the strip and the cache that use them.
    ScratchFolder folder;
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    vxm::SampleEditorExtras extras { &controller() };
    Counter rowWrites;
};

// Row 0 has a phaser with values of its own, row 1 no insert, row 2 an unknown type and row 3 a
// delay whose settings were never written. Type 0 hides the panels, while an unknown type changes
// nothing. These are two separate outcomes, and the test keeps them apart.
TEST_F (InsertPanelTest, TheRowsInsertTypeDecidesWhichPanelShows)
{
    samples().setInsertType (0, 2);
    samples().setInsertPhaser (0, { 12, 0.25f, 0.5f, 40.0f, 110.0f, -0.5f });
    samples().setInsertType (1, 0);
    samples().setInsertType (2, 9); // not a type this version knows
    samples().setInsertType (3, 4);
    // Drops the messages caused by the setup, so that the zero expected further down speaks for
    // the refresh alone.
    rowWrites.take();

    auto& phaser = extras.getPhaserParams();
    select ({ 0 });
    ASSERT_EQ (visiblePanels(), std::vector<juce::Component*> { &phaser });
    EXPECT_EQ (phaser.polesKnob.getValue(), 12.0);
    EXPECT_DOUBLE_EQ (phaser.depthKnob.getValue(), 0.25);
    EXPECT_DOUBLE_EQ (phaser.feedbackKnob.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (phaser.minFreqKnob.getValue(), 40.0);
    EXPECT_DOUBLE_EQ (phaser.maxFreqKnob.getValue(), 110.0);
    EXPECT_DOUBLE_EQ (phaser.positionKnob.getValue(), -0.5);
    // Filling the knobs from the row must not come back as an edit; otherwise merely looking at a
    // row would change the document.
    EXPECT_EQ (rowWrites.take(), 0) << "showing a row's own values writes nothing";

    // Several rows, or a type this version does not know, leave the panel as it was.
    for (const auto& selection : { std::vector<int> { 0, 1 }, std::vector<int> { 2 }, std::vector<int> {} })
    {
        // The phaser panel is still up from row 0, so seeing it with 12 poles means it was neither
        // hidden nor refilled.
        select (selection);
        EXPECT_EQ (visiblePanels(), std::vector<juce::Component*> { &phaser });
        EXPECT_EQ (phaser.polesKnob.getValue(), 12.0);
    }

    // A row without any delay settings shows the new-row defaults.
    select ({ 3 });
    auto& delay = extras.getDelayParams();
    EXPECT_EQ (visiblePanels(), std::vector<juce::Component*> { &delay });
    EXPECT_DOUBLE_EQ (delay.timeKnob.getValue(), 50.0);
    EXPECT_DOUBLE_EQ (delay.feedbackKnob.getValue(), 0.6);
    EXPECT_FALSE (delay.pingPongSwitch.getToggleState());
    EXPECT_EQ (rowWrites.take(), 0);

    select ({ 1 });
    EXPECT_TRUE (visiblePanels().empty());
}

TEST_F (InsertPanelTest, AStoredValueOutsideTheKnobIsWrittenBackOnceAsTheKnobShowsIt)
{
    // Both rows use the same panel, so moving between them refills the same knobs. Row 0 holds a
    // frequency of 200, beyond the knob's end at 140. Row 1 is selected first, so that picking row
    // 0 is a real change of selection.
    samples().setInsertType (0, 1);
    samples().setInsertType (1, 1);
    samples().setInsertFilter (0, { 2, 200.0f, 0.3f, 0.0f });
    samples().setInsertFilter (1, { 2, 50.0f, 0.3f, 0.0f });
    select ({ 1 });
    rowWrites.take();

    select ({ 0 });
    // The knob stops at 140 and that change is written to the row. The write does not set off
    // another one, because row and knob then agree.
    EXPECT_EQ (rowWrites.take(), 1);
    EXPECT_FLOAT_EQ (samples().getInsertFilter (0).freq, 140.0f);
    // The correction touches the frequency alone: type and resonance keep their stored values, and
    // so does the other row.
    EXPECT_EQ (samples().getInsertFilter (0).type, 2);
    EXPECT_FLOAT_EQ (samples().getInsertFilter (0).res, 0.3f);
    EXPECT_FLOAT_EQ (samples().getInsertFilter (1).freq, 50.0f);

    // Selecting the row again, or another with in-range values, writes nothing.
    select ({ 1 });
    select ({ 0 });
    EXPECT_EQ (rowWrites.take(), 0);

    // A value off the knob's step is snapped once.
    samples().setInsertFilter (1, { 2, 50.04f, 0.3f, 0.0f });
    select ({ 1 });
    // One message is for the test's own write of 50.04 and one for the panel writing back 50.0,
    // the nearest step of the knob.
    EXPECT_EQ (rowWrites.take(), 2);
    EXPECT_FLOAT_EQ (samples().getInsertFilter (1).freq, 50.0f);
}

// A refresh that clamps a value hands the knob's change over asynchronously; if
// the user picks another row before it arrives, the write still belongs to the
// row the panel was showing, not to the one now selected.
TEST_F (InsertPanelTest, AChangeOnItsWayFromARefreshReachesTheRowItCameFrom)
{
    samples().setInsertType (0, 1);
    samples().setInsertType (1, 1);
    samples().setInsertFilter (0, { 1, 100.0f, 0.0f, 0.0f });
    samples().setInsertFilter (1, { 1, 50.0f, 0.0f, 0.0f });
    // The panel starts on row 0 with 100, a value within range, so no correction is pending before
    // the next write.
    select ({ 0 });

    samples().setInsertFilter (0, { 1, 200.0f, 0.0f, 0.0f });
    // The callback is called directly and the queue is not run, which leaves the knob's message
    // undelivered. Using select() here would run the queue and lose the situation under test.
    extras.changeListenerCallback (&controller()); // the knob's clamped 140 is now on its way
    // With true the new row replaces the selection, so row 1 is the single selected row when the
    // message arrives.
    controller().selectRow (1, List::samples, true);
    runPendingMessages();

    // If the pending change were written to the row selected on arrival, row 1 would receive the
    // 140 and row 0 would keep its 200.
    EXPECT_FLOAT_EQ (samples().getInsertFilter (0).freq, 140.0f);
    EXPECT_FLOAT_EQ (samples().getInsertFilter (1).freq, 50.0f);
    EXPECT_DOUBLE_EQ (extras.getFilterParams().freqKnob.getValue(), 50.0);
}

TEST_F (InsertPanelTest, AnEditChangesOnlyItsOwnFieldOfTheSelectedRow)
{
    samples().setInsertType (1, 4);
    samples().setInsertType (2, 4);
    // The fields are time, feedback, mix and ping-pong. The two rows share a type but differ in
    // each field, so a write to the wrong row or field would show.
    samples().setInsertDelay (1, { 80.0f, 0.2f, 0.3f, true });
    samples().setInsertDelay (2, { 20.0f, 0.9f, 0.9f, false });
    select ({ 1 });
    rowWrites.take();

    auto& delay = extras.getDelayParams();
    // A synchronous notification calls the listeners before setValue returns, as a user's edit
    // does without waiting for the queue.
    delay.feedbackKnob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (rowWrites.take(), 1);
    const auto edited = samples().getInsertDelay (1);
    EXPECT_FLOAT_EQ (edited.feedback, 0.75f);
    EXPECT_FLOAT_EQ (edited.time, 80.0f);
    EXPECT_FLOAT_EQ (edited.mix, 0.3f);
    EXPECT_TRUE (edited.pingpong);
    EXPECT_FLOAT_EQ (samples().getInsertDelay (2).feedback, 0.9f);
    EXPECT_EQ (samples().getInsertType (1), 4);

    // The switch flips on release of the left button and writes its own field.
    const auto centre = delay.pingPongSwitch.getLocalBounds().getCentre().toFloat();
    delay.pingPongSwitch.mouseUp (mouseEventAt (delay.pingPongSwitch, centre, leftButton()));
    EXPECT_FALSE (samples().getInsertDelay (1).pingpong);
    EXPECT_FLOAT_EQ (samples().getInsertDelay (1).feedback, 0.75f);

    // Without a single selected row an edit writes nothing.
    for (const auto& selection : { std::vector<int> { 1, 2 }, std::vector<int> {} })
    {
        // The delay panel stays visible for these selections, so its knobs can still be moved; the
        // edit has to be dropped when no single row can be named as its target.
        select (selection);
        rowWrites.take();
        delay.mixKnob.setValue (0.1, juce::sendNotificationSync);
        EXPECT_EQ (rowWrites.take(), 0);
        EXPECT_FLOAT_EQ (samples().getInsertDelay (1).mix, 0.3f);
    }
}

TEST_F (InsertPanelTest, EveryControlWritesTheFieldItOwns)
{
    struct Case
    {
        int type;
        juce::Slider* control;
        double value;
        // Reads the stored field at the moment of the call. A plain value here would be the one
        // from before the edit. It also brings int and float fields to one type for the
        // comparison.
        std::function<double()> field;
    };
    auto& f = extras.getFilterParams();
    auto& p = extras.getPhaserParams();
    auto& r = extras.getReverbParams();
    auto& c = extras.getCrushParams();
    const Case cases[] {
        { 1, &f.typeSwitch, 5.0, [&] { return samples().getInsertFilter (0).type; } },
        { 1, &f.freqKnob, 33.3, [&] { return samples().getInsertFilter (0).freq; } },
        { 1, &f.resKnob, 0.42, [&] { return samples().getInsertFilter (0).res; } },
        { 1, &f.driveKnob, 0.9, [&] { return samples().getInsertFilter (0).drive; } },
        { 2, &p.polesKnob, 16.0, [&] { return samples().getInsertPhaser (0).poles; } },
        { 2, &p.depthKnob, 0.33, [&] { return samples().getInsertPhaser (0).depth; } },
        { 2, &p.feedbackKnob, 0.11, [&] { return samples().getInsertPhaser (0).fback; } },
        { 2, &p.minFreqKnob, 12.5, [&] { return samples().getInsertPhaser (0).freqMin; } },
        { 2, &p.maxFreqKnob, 99.5, [&] { return samples().getInsertPhaser (0).freqMax; } },
        { 2, &p.positionKnob, -0.75, [&] { return samples().getInsertPhaser (0).position; } },
        { 3, &r.sizeKnob, 0.81, [&] { return samples().getInsertReverb (0).size; } },
        { 3, &r.widthKnob, 0.12, [&] { return samples().getInsertReverb (0).width; } },
        { 3, &r.dampKnob, 0.23, [&] { return samples().getInsertReverb (0).damp; } },
        { 3, &r.mixKnob, 0.34, [&] { return samples().getInsertReverb (0).mix; } },
        { 4, &extras.getDelayParams().timeKnob, 123.4, [&] { return samples().getInsertDelay (0).time; } },
        { 5, &c.rateKnob, 99.9, [&] { return samples().getInsertCrush (0).rate; } },
    };

    for (const auto& k : cases)
    {
        // The row changes its type from case to case and is selected anew, so that the panel
        // owning the control is filled from this row before the edit.
        samples().setInsertType (0, k.type);
        controller().clearSelection();
        select ({ 0 });
        rowWrites.take();
        k.control->setValue (k.value, juce::sendNotificationSync);
        // Exactly one message: a second would mean the edit had been written twice or had set off
        // a further correction.
        EXPECT_EQ (rowWrites.take(), 1) << k.value;
        // The records hold floats, so 123.4 comes back as roughly 123.4000015. The tolerance
        // covers that and is still far below a step of the knob.
        EXPECT_NEAR (k.field(), k.value, 1.0e-5) << k.value;
    }
}

// A snapshot taken in the middle of a knob drag is held back, so one undo
// goes back to before the whole drag on every panel.
TEST_F (InsertPanelTest, AKnobDragIsOneUndoStep)
{
    auto& f = extras.getFilterParams();
    auto& p = extras.getPhaserParams();
    auto& r = extras.getReverbParams();
    auto& d = extras.getDelayParams();
    auto& c = extras.getCrushParams();
    const struct
    {
        int type;
        juce::Slider* knob;
        double first, last;
        std::function<double()> field;
    } cases[] {
        { 1, &f.freqKnob, 20.0, 80.0, [&] { return samples().getInsertFilter (0).freq; } },
        { 2, &p.depthKnob, 0.2, 0.7, [&] { return samples().getInsertPhaser (0).depth; } },
        { 3, &r.mixKnob, 0.2, 0.7, [&] { return samples().getInsertReverb (0).mix; } },
        { 4, &d.feedbackKnob, 0.2, 0.7, [&] { return samples().getInsertDelay (0).feedback; } },
        { 5, &c.rateKnob, 20.0, 60.0, [&] { return samples().getInsertCrush (0).rate; } },
    };

    for (const auto& k : cases)
    {
        // The type is set before the first snapshot, so it is part of the state that undo returns
        // to, and the field can still be read as that kind afterwards.
        samples().setInsertType (0, k.type);
        controller().clearSelection();
        select ({ 0 });
        const auto before = k.field();
        takeUndoSnapshot();

        const auto centre = k.knob->getLocalBounds().getCentre().toFloat();
        // The press starts the drag. The two setValue calls stand in for the mouse movement, and
        // the release ends it, after which a snapshot counts again.
        k.knob->mouseDown (mouseEventAt (*k.knob, centre, leftButton()));
        k.knob->setValue (k.first, juce::sendNotificationSync);
        // Were this one recorded, a single undo would stop at the first value, 20.0 for the
        // filter, instead of the value from before the press.
        takeUndoSnapshot();
        k.knob->setValue (k.last, juce::sendNotificationSync);
        k.knob->mouseUp (mouseEventAt (*k.knob, centre, leftButton()));
        EXPECT_NEAR (k.field(), k.last, 1.0e-5) << k.type;
        takeUndoSnapshot();

        controller().getUndo().undo();
        runPendingMessages();
        EXPECT_NEAR (k.field(), before, 1.0e-5) << k.type;
    }
}

// With four rows the ends are 0 and 3, where a step further leaves the selection alone and does
// not wrap round. The right and middle clicks start from row 1, where a left click would have
// moved.
TEST_F (InsertPanelTest, ChevronsStepTheSampleSelectionOnALeftRelease)
{
    struct Case
    {
        const char* what;
        int from;
        bool up;
        juce::ModifierKeys mods;
        int to;
    };
    const Case cases[] {
        { "down", 1, false, leftButton(), 2 },
        { "up", 1, true, leftButton(), 0 },
        { "up at the first row", 0, true, leftButton(), 0 },
        { "down at the last row", 3, false, leftButton(), 3 },
        { "a right click", 1, false, rightButton(), 1 },
        { "a middle click", 1, true, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), 1 },
    };

    for (const auto& c : cases)
    {
        select ({ c.from });
        auto& button = c.up ? extras.getUpButton() : extras.getDownButton();
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseEventAt (button, centre, c.mods));
        // Checked between press and release, so a button that already acted on the press would
        // fail here.
        EXPECT_EQ (controller().getSingleSelected (List::samples), c.from) << c.what << ": acts on release";
        button.mouseUp (mouseEventAt (button, centre, c.mods));
        runPendingMessages();
        EXPECT_EQ (controller().getSingleSelected (List::samples), c.to) << c.what;
    }
}

TEST_F (InsertPanelTest, TheStripAndItsPanelsFollowTheUIScale)
{
    for (auto scale : uiScales)
    {
        // The scale is set before the bounds, because the layout done in setBounds depends on it.
        setScale (scale);
        const auto h = (int) (150 * scale);
        extras.setBounds (0, 0, (int) (1000 * scale), h);

        // The chevrons: 25 pixels square at (75, 20) and (75, 50), scaled and truncated.
        const auto side = (int) (25 * scale);
        EXPECT_EQ (extras.getUpButton().getBounds(), juce::Rectangle<int> ((int) (75 * scale), (int) (20 * scale), side, side));
        // The lower chevron's y is the sum of two offsets that are truncated separately, not one
        // truncated sum. At half size that is 10 + 15 = 25.
        EXPECT_EQ (extras.getDownButton().getBounds(),
                   juce::Rectangle<int> ((int) (75 * scale), (int) (20 * scale) + (int) (30 * scale), side, side));

        for (auto* panel : panels())
            EXPECT_EQ (panel->getBounds(), extras.getLocalBounds());

        // Knobs k = h / 1.5 square, u = h / 8 apart, from 9u, centred on the height.
        const auto u = (float) h / 8.0f, k = (float) h / 1.5f;
        auto& phaser = extras.getPhaserParams();
        juce::Component* knobs[] { &phaser.polesKnob, &phaser.depthKnob, &phaser.feedbackKnob,
                                   &phaser.minFreqKnob, &phaser.maxFreqKnob, &phaser.positionKnob };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (knobs[i]->getBounds(),
                       juce::Rectangle<int> ((int) (9 * u + (float) i * (k + u)), (int) ((float) h / 2 - k / 2), (int) k, (int) k))
                << i << " at " << scale;

        // The type switch is 6u wide, wider where its names need the room.
        auto& filter = extras.getFilterParams();
        // The width is replaced before comparing, because it may exceed 6u; position and height
        // are still checked exactly.
        EXPECT_EQ (filter.typeSwitch.getBounds().withWidth ((int) (6 * u)),
                   juce::Rectangle<int> ((int) (9 * u), (int) ((float) h / 2 - u / 2), (int) (6 * u), (int) u));
        EXPECT_GE (filter.typeSwitch.getWidth(), (int) (6 * u));
        // Measured from the switch's actual right edge, so a widened switch pushes the knob along
        // instead of running under it.
        EXPECT_EQ (filter.freqKnob.getX(), (int) ((float) filter.typeSwitch.getRight() + 3 * u));

        // The ping-pong switch scales with the strip (150 high at full size),
        // from where a fourth knob would start, clear of the mix knob.
        const auto& delay = extras.getDelayParams();
        const auto& pingPong = delay.pingPongSwitch;
        const auto s = (float) h / 150.0f;
        EXPECT_EQ (pingPong.getY(), (int) (40 * s)) << scale;
        EXPECT_EQ (pingPong.getWidth(), (int) (30 * s)) << scale;
        EXPECT_EQ (pingPong.getHeight(), (int) (16 * s)) << scale;
        // At full size this is 168.75 + 356.25 + 10 = 535. It is a lower limit, so the switch may
        // sit further right.
        EXPECT_GE (pingPong.getX(), (int) (9 * u + 3 * (k + u) + 10 * s)) << scale;
        EXPECT_GT (pingPong.getX(), delay.mixKnob.getRight() + 8) << scale;
    }

    setScale (0.5f);
    extras.setBounds (0, 0, 500, 75);
    // Plain numbers, as a check on the formulas above: 75 * 0.5 = 37.5 becomes 37, and 25 * 0.5 =
    // 12.5 becomes 12.
    EXPECT_EQ (extras.getUpButton().getBounds(), juce::Rectangle<int> (37, 10, 12, 12));
    EXPECT_EQ (extras.getDownButton().getBounds(), juce::Rectangle<int> (37, 25, 12, 12));
}

// The filter's seven type names alternate below and above its switch. Two
// names on one side never run together, at any size: at the small one the
// text stops shrinking at the readable minimum and the switch makes room.
TEST_F (InsertPanelTest, TheFilterTypeNamesOnEachSideStandApart)
{
    auto& filter = extras.getFilterParams();
    for (auto scale : uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        extras.setBounds (0, 0, (int) (1000 * scale), (int) (150 * scale));
        const auto picture = filter.createComponentSnapshot (filter.getLocalBounds(), true, 1.0f);
        writeSnapshot (picture, "insert-filter-panel-" + juce::String (scale));

        // Where the panel draws them, from the switch's bounds.
        const auto sw = filter.typeSwitch.getBounds().toFloat();
        // Half the switch's height, the unit of the drawing. The first type sits b in from the
        // left end, and the seven types share the remaining width in six equal steps.
        const auto b = sw.getHeight() / 2.0f;
        const auto x0 = sw.getX() + b, y0 = sw.getY() + b;
        const auto step = (sw.getWidth() - 2.0f * b) / 6.0f;
        const auto fontHeight = vxm::FilterParams::textHeight (b);
        EXPECT_GE (fontHeight, qlw::Fonts::minimumHeight);

        // Names i and i + 2 are neighbours on one side, which makes five pairs out of seven names.
        // Even indices are below the switch, odd ones above.
        for (int i = 0; i + 2 < vxm::FilterParams::typeNames.size(); ++i)
        {
            const auto below = i % 2 == 0;
            const auto textCentre = below ? y0 + 2.4f * b : y0 - 2.4f * b;
            // The band of pixel rows that holds the text, with a small margin on both sides for
            // rounding and for soft edges of the letters.
            auto top = (int) (textCentre - fontHeight / 2.0f) - 1, bottom = (int) (textCentre + fontHeight / 2.0f) + 2;
            // Clear of the tick marks that reach 1.5 b from the middle.
            if (below)
                top = juce::jmax (top, (int) (y0 + 1.5f * b) + 2);
            else
                bottom = juce::jmin (bottom, (int) (y0 - 1.5f * b) - 1);

            // The widest run of columns without text between the two names' centres.
            int widestGap = 0, gap = 0;
            // Runs from the centre of one name to the centre of the next on that side. The name in
            // between lies on the other side, outside the band.
            for (int x = (int) (x0 + (float) i * step); x <= (int) (x0 + (float) (i + 2) * step); ++x)
            {
                bool ink = false;
                // A column counts as text as soon as one pixel in the band is bright; the names
                // are light on a darker ground.
                for (int y = top; y < bottom && ! ink; ++y)
                    ink = picture.getPixelAt (x, y).getBrightness() > 0.5f;
                // A column with text ends the current run. Two empty columns, one with text and
                // four empty ones give a widest gap of 4.
                gap = ink ? 0 : gap + 1;
                widestGap = juce::jmax (widestGap, gap);
            }
            EXPECT_GE (widestGap, 3) << vxm::FilterParams::typeNames[i] << " and " << vxm::FilterParams::typeNames[i + 2];
        }
    }
}

//==============================================================================
class InsertPanelWindowTest : public InsertPanelTest
{
protected:
    void SetUp() override
    {
        // The window tests need a real display, which X11 names in this variable. GTEST_SKIP
        // returns from SetUp and keeps the test body from running, so no window is attempted
        // without one.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
        vxmtest::installFactoryContentMarker();
    }

    // The window builds a strip of its own, apart from the fixture's extras, so panels() would
    // look at the wrong one. The casts give the list a single element type, which its deduction
    // needs.
    static std::vector<juce::Component*> visiblePanelsOf (vxm::SampleEditorExtras& strip)
    {
        std::vector<juce::Component*> shown;
        for (juce::Component* panel : { (juce::Component*) &strip.getFilterParams(), (juce::Component*) &strip.getPhaserParams(),
                                        (juce::Component*) &strip.getReverbParams(), (juce::Component*) &strip.getDelayParams(),
                                        (juce::Component*) &strip.getCrushParams() })
            if (panel->isVisible())
                shown.push_back (panel);
        return shown;
    }
};

TEST_F (InsertPanelWindowTest, EachPanelShowsUnderTheSampleEditorAtEveryScale)
{
    const char* names[] { "filter", "phaser", "reverb", "delay", "crush" };
    samples().setInsertDelay (3, { 50.0f, 0.6f, 0.5f, true });
    for (int type = 1; type <= 4; ++type)
        samples().setInsertType (type - 1, type);

    for (auto scale : uiScales)
    {
        setScale (scale);
        // createEditorIfNeeded hands over a raw pointer, and the caller has to delete the editor;
        // the unique_ptr takes that on.
        std::unique_ptr<VexmoreEditor> window (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();
        auto& strip = dynamic_cast<vxm::SampleEditorExtras&> (window->getChild ("sampleEditorExtras"));

        for (int type = 1; type <= 5; ++type)
        {
            // There are five types but four rows, so the crusher borrows row 0 once the filter has
            // been seen there.
            const auto rowIndex = type == 5 ? 0 : type - 1;
            if (type == 5)
                samples().setInsertType (0, 5);
            select ({ rowIndex });
            controller().updateInsertPanel (rowIndex);
            runPendingMessages();

            ASSERT_TRUE (strip.isVisible()) << names[type - 1];
            EXPECT_EQ (strip.getHeight(), (int) (150 * scale));
            EXPECT_EQ (strip.getY(), window->getChild ("sampleEditor").getBottom());

            const auto shown = visiblePanelsOf (strip);
            ASSERT_EQ (shown.size(), 1u);
            const auto picture = snapshotComponent (*window, juce::String ("insert-") + names[type - 1] + "-window-"
                                                                 + juce::String (scale));

            // The first knob (or the filter's switch) is drawn where the panel placed it.
            auto* first = shown.front()->getChildComponent (type == 1 ? 3 : 0);
            // The child's bounds are relative to its panel. Adding the strip's position is enough
            // to reach window coordinates, because a panel fills the strip from its origin.
            const auto centre = first->getBounds().getCentre() + strip.getPosition();
            const auto corner = strip.getPosition() + juce::Point<int> (strip.getWidth() - 3, strip.getHeight() - 3);
            // The corner shows the bare background, so a different colour at the centre means the
            // control was drawn there.
            EXPECT_NE (picture.getPixelAt (centre.x, centre.y), picture.getPixelAt (corner.x, corner.y))
                << names[type - 1] << " " << scale;
        }

        // Gives row 0 back its filter, which the next scale expects to find first.
        samples().setInsertType (0, 1);
        // The processor remembers its active editor. It has to be told before the editor is
        // destroyed, or the next createEditorIfNeeded would return the old pointer.
        processor->editorBeingDeleted (window.get());
        window.reset();
        runPendingMessages();
    }
}

// The skin's lower panel picture fills the strip from its top down to the
// sample list's height, so the strip continues the picture behind the list.
TEST_F (InsertPanelWindowTest, TheSkinsLowerPanelPictureFillsTheStripFromItsTop)
{
    // The picture is put in place before the window is created, so the skin finds it when the
    // window loads its pictures.
    const auto file = vxm::getContentFolder().getChildFile ("Skins/Default/lower_panel.png");
    file.getParentDirectory().createDirectory();
    {
        // As tall as a skin picture may be; the window at 1.0 is 1000 high.
        juce::Image picture (juce::Image::RGB, 40, 2048, false);
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::darkred);
        g.setColour (juce::Colours::darkblue);
        // Red above and blue below tell which part of the picture is drawn. The red half, 1024
        // pixels, is taller than the whole window.
        g.fillRect (0, 1024, 40, 1024);
        // A FileOutputStream on an existing file starts at its end, so position and length are
        // reset before writing. The enclosing block closes the stream, which puts the finished
        // picture on disk before it is loaded.
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    setScale (1.0f);
    samples().setInsertType (0, 3);
    std::unique_ptr<VexmoreEditor> window (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
    select ({ 0 });
    controller().updateInsertPanel (0);
    runPendingMessages();

    auto& strip = window->getChild ("sampleEditorExtras");
    ASSERT_GT (window->getChild ("sampleList").getHeight(), 0);
    const auto picture = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    // One point near the top of the strip and one near its bottom, both close to the right edge.
    // If the whole picture were squeezed into the strip, the lower point would be blue.
    for (const auto& at : { juce::Point<int> (strip.getWidth() - 4, 4), juce::Point<int> (strip.getWidth() - 4, strip.getHeight() - 4) })
        EXPECT_EQ (picture.getPixelAt (at.x, at.y).withAlpha (1.0f), juce::Colours::darkred) << at.toString();

    processor->editorBeingDeleted (window.get());
    window.reset();
    // The content folder is not private to this test, so the picture is removed before another
    // window can pick it up.
    file.deleteFile();
}
} // namespace
