// The amplitude, filter and pitch editors on a real processor: the envelope
// picture and time texts they share, the preview-step box and the slot it
// writes (heard in a render), each editor's display states, value texts,
// fixed-length limit, undo gestures and multi-row edits, and pictures of
// each editor inside the window at the three UI scales.

#include "engine/SampleCache.h"
#include "qlw/uikit/HoverTooltips.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/PluginEditor.h"
#include "ui/editors/AmplitudeEditor.h"
#include "ui/editors/FilterEditor.h"
#include "ui/editors/PitchEditor.h"
#include "ui/sample/SampleEditor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Runs the step editors against a real processor and its controller, with this initialiser
// registering the file to run on the message loop. StepEditorTest prepares rows, selects some,
// refreshes an editor and then acts on its components with synthetic mouse events or synchronous
// value changes. The results are read back from the controller, from rendered audio or from
// pixels. Changes reach an editor through messages, so a test has to run the pending ones, or
// wait, before it looks. StepEditorWindowTest repeats the work in the whole plug-in window, which
// it builds anew for each scale.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::EditorBase;
using List = vxm::SelectionModel::ListType;

//==============================================================================
TEST (EditorBaseTexts, TimeToTextSwitchesFromMillisecondsToSecondsAtOneFifth)
{
    // The pair 0.199 and 0.2 brackets the switch: just below it the text has milliseconds with one
    // decimal, at it seconds with two.
    const std::pair<double, const char*> cases[] {
        { 0.0, "0.0ms" }, { 0.05, "50.0ms" }, { 0.15, "150.0ms" }, { 0.199, "199.0ms" },
        { 0.2, "0.20s" }, { 0.25, "0.25s" },  { 0.5, "0.50s" },    { 1.0, "1.00s" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (EditorBase::timeToText (seconds), text) << seconds;
}

TEST (EditorBaseShapes, StageWidthsFollowTheRowsTiming)
{
    struct Case
    {
        const char* what;
        bool fixed;
        double a, h, d, r;
        EditorBase::EnvelopeWidths expected;
    };
    // Widths are in pixels of 600, and the release is whatever they leave. Free row: the stages
    // sum to 0.6 s, so 0.1 s takes 100 pixels and the release the last 200. Fixed row: 0.1 of the
    // step is 60 pixels, and the sustain gets 600 - 60 - 120 - 60 = 360.
    const Case cases[] {
        { "free: in proportion, no flat sustain", false, 0.1, 0.1, 0.2, 0.2, { 100, 100, 200, 0 } },
        { "fixed: fractions of the step", true, 0.1, 0.0, 0.2, 0.1, { 60, 0, 120, 360 } },
        { "fixed: all zero is all sustain", true, 0.0, 0.0, 0.0, 0.0, { 0, 0, 0, 600 } },
        { "free: all zero is an instant envelope", false, 0.0, 0.0, 0.0, 0.0, { 0, 0, 0, 600 } },
        { "free: only a release", false, 0.0, 0.0, 0.0, 3.0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto w = EditorBase::getEnvelopeWidths (c.fixed, c.a, c.h, c.d, c.r, 600);
        EXPECT_EQ (w.attack, c.expected.attack) << c.what;
        EXPECT_EQ (w.hold, c.expected.hold) << c.what;
        EXPECT_EQ (w.decay, c.expected.decay) << c.what;
        // One pixel of slack, because the sustain is what remains after the other stages have been
        // turned into whole pixels.
        EXPECT_NEAR (w.sustain, c.expected.sustain, 1) << c.what;
    }
}

TEST (EditorBaseShapes, FixedAndFreeRowsHaveDifferentColours)
{
    EXPECT_EQ (EditorBase::getEnvelopeColour (true), juce::Colour (239, 165, 33).withAlpha (0.5f));
    // Only the hue has to differ; the next check keeps the transparency equal, so both kinds of
    // row fill the picture with the same strength.
    EXPECT_NE (EditorBase::getEnvelopeColour (false).getHue(), EditorBase::getEnvelopeColour (true).getHue());
    EXPECT_EQ (EditorBase::getEnvelopeColour (false).getAlpha(), EditorBase::getEnvelopeColour (true).getAlpha());
}

//==============================================================================
class StepEditorTest : public ShellTest
{
protected:
    // Tops up each list to at least four rows, so tests can use rows 0 to 3. After pass i a list
    // has at least i + 1 rows, and a list that already has enough is left alone.
    StepEditorTest()
    {
        for (int i = 0; i < 4; ++i)
        {
            if (controller().getAmplitudeListState().getNumRows() <= i)
                controller().addAmplitudeRow (-1);
            if (controller().getFilterListState().getNumRows() <= i)
                controller().addFilterRow (-1);
            if (controller().getPitchListState().getNumRows() <= i)
                controller().addPitchRow (-1);
        }
        runPendingMessages();
    }

    // The fixed 1000 x 380 size matters: the pixel probes of the all-zero envelope test are
    // positions within it. The editor is refreshed once, so it starts from the current selection.
    template <typename Editor>
    std::unique_ptr<Editor> makeEditor()
    {
        auto editor = std::make_unique<Editor> (&controller());
        editor->setBounds (0, 0, 1000, 380);
        editor->setVisible (true);
        refresh (*editor);
        return editor;
    }

    // Reads the row from the list state on each call, so a check sees what was stored and not what
    // an editor displays.
    vxm::AmplitudeRowData amplitudeRow (int index)
    {
        vxm::AmplitudeRowData data;
        controller().getAmplitudeListState().getRowData (index, data);
        return data;
    }

    // Delivers the waiting messages first, then calls the listener directly, so the editor is up
    // to date when this returns. The null source stands for no particular broadcaster.
    static void refresh (juce::ChangeListener& editor)
    {
        runPendingMessages();
        editor.changeListenerCallback (nullptr);
    }

    // Replaces the selection in the controller only. An editor made by makeEditor needs a refresh
    // afterwards before its state can be checked.
    void select (List list, const std::vector<int>& rows)
    {
        controller().clearSelection();
        for (auto row : rows)
            controller().selectRow (row, list, false);
        runPendingMessages();
    }

    // Presses at the component's centre and leaves the button down; a gesture is complete only
    // after a matching release.
    static void press (juce::Component& c, juce::ModifierKeys mods = leftButton())
    {
        c.mouseDown (mouseEventAt (c, c.getLocalBounds().getCentre().toFloat(), mods));
    }

    // Several tests use this alone as a click, since the preview box and the type switch act on
    // the mouse-up inside their bounds.
    static void release (juce::Component& c, juce::ModifierKeys mods = leftButton())
    {
        c.mouseUp (mouseEventAt (c, c.getLocalBounds().getCentre().toFloat(), mods));
    }
};

// A loaded preset can hold a free-time row whose four stages are all zero:
// the editor draws it as an instant envelope (full at once, sustain to the
// end) instead of dividing by zero.
TEST_F (StepEditorTest, AnAllZeroFreeRowIsDrawnAsAnInstantEnvelope)
{
    auto editor = makeEditor<vxm::AmplitudeEditor>();
    // Writes the properties straight into the row's tree with no undo manager, which goes round
    // the controller's setters just as loaded data would.
    auto row = controller().getAmplitudeListState().getState().getChild (0);
    row.setProperty ("fixed_length", false, nullptr);
    for (const char* stage : { "amp_attack", "amp_hold", "amp_decay", "amp_release" })
        row.setProperty (stage, 0.0, nullptr);
    row.setProperty ("amp_sustain", 1.0, nullptr);
    select (List::amplitude, { 0 });
    refresh (*editor);
    // Confirms that the zeros arrived in the row data; otherwise the picture below could pass
    // while showing an ordinary envelope.
    ASSERT_FALSE (controller().getSelectedAmplitudeRow().fixedLength);
    ASSERT_EQ (controller().getSelectedAmplitudeRow().decay, 0.0);

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The envelope area of a 1000 x 380 editor at scale 1 is (260, 10) to (740, 180).
    const auto background = picture.getPixelAt (500, 2);
    // The probes lie just inside the top left corner, in the middle and just inside the bottom
    // right corner. A sloping attack would leave the first at background colour, and a missing
    // sustain the last.
    for (const auto& probe : { juce::Point<int> (264, 14), juce::Point<int> (500, 100), juce::Point<int> (736, 176) })
        EXPECT_NE (picture.getPixelAt (probe.x, probe.y), background) << probe.toString();
}

//==============================================================================
// The preview box and the slot protocol
// With no row to pin, a click leaves the slot empty and the box unticked: the
// tick always says whether a row is pinned.
TEST_F (StepEditorTest, PreviewBoxWithoutASingleRowStaysEmpty)
{
    auto editor = makeEditor<vxm::AmplitudeEditor>();
    auto& box = editor->getPreviewStep();
    select (List::amplitude, {});

    release (box);
    EXPECT_FALSE (box.isActive());
    EXPECT_EQ (controller().getAmplitudePreviewStep(), -1);
}

TEST_F (StepEditorTest, PreviewBoxPinsTheSelectedRowOfItsOwnList)
{
    auto amplitude = makeEditor<vxm::AmplitudeEditor>();
    auto filter = makeEditor<vxm::FilterEditor>();
    auto pitch = makeEditor<vxm::PitchEditor>();

    // Each case ties one list to its editor, its box and a reader for its slot, so the same steps
    // run for all three.
    struct Case
    {
        List list;
        vxm::EditorBase* editor;
        vxm::PreviewStep* box;
        std::function<int()> slot;
    };
    const Case cases[] {
        { List::amplitude, amplitude.get(), &amplitude->getPreviewStep(), [this] { return controller().getAmplitudePreviewStep(); } },
        { List::filter, filter.get(), &filter->getPreviewStep(), [this] { return controller().getFilterPreviewStep(); } },
        { List::pitch, pitch.get(), &pitch->getPreviewStep(), [this] { return controller().getPitchPreviewStep(); } },
    };
    for (const auto& c : cases)
    {
        select (c.list, { 2 });
        refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
        EXPECT_FALSE (c.box->isActive());

        // Only a left click on the box toggles it: not another button, nor a
        // press that slips off the box before its release.
        release (*c.box, rightButton());
        EXPECT_FALSE (c.box->isActive());
        // A point to the right of the box and above it, so the release lands outside on both axes.
        const auto outside = juce::Point<float> ((float) c.box->getWidth() + 20.0f, -15.0f);
        c.box->mouseDown (mouseEventAt (*c.box, c.box->getLocalBounds().getCentre().toFloat(), leftButton()));
        // The event carries the original press position as well, so it reads as a drag that began
        // on the box.
        c.box->mouseUp (mouseEventAt (*c.box, outside, leftButton(), c.box->getLocalBounds().getCentre().toFloat(), true));
        EXPECT_FALSE (c.box->isActive());
        EXPECT_EQ (c.slot(), -1);

        release (*c.box);
        EXPECT_TRUE (c.box->isActive());
        EXPECT_EQ (c.slot(), 2);

        // A refresh with one row selected shows the slot, whichever row it names.
        select (c.list, { 1 });
        refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
        EXPECT_TRUE (c.box->isActive());
        // The slot still names row 2 although row 1 is now selected: changing the selection does
        // not move the pin.
        EXPECT_EQ (c.slot(), 2);

        // A click on a ticked box unpins. It does not move the pin to row 1, the row that is
        // selected at this point.
        release (*c.box);
        EXPECT_FALSE (c.box->isActive());
        EXPECT_EQ (c.slot(), -1);

        // With several rows or none selected there is no row to pin: a click
        // leaves the box empty, and a slot cleared elsewhere clears the tick.
        for (const auto& rows : { std::vector<int> { 0, 1 }, std::vector<int> {} })
        {
            select (c.list, rows);
            refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
            release (*c.box);
            EXPECT_FALSE (c.box->isActive()) << rows.size() << " rows";
            EXPECT_EQ (c.slot(), -1);
        }

        select (c.list, { 3 });
        refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
        release (*c.box);
        ASSERT_EQ (c.slot(), 3);
        select (c.list, { 0, 1 });
        refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
        EXPECT_TRUE (c.box->isActive()) << "a pinned row stays ticked";
        // Clears all three slots, so the same lines serve whichever list the case is about. The
        // editor learns of it through the refresh.
        controller().setAmplitudePreviewStep (-1);
        controller().setFilterPreviewStep (-1);
        controller().setPitchPreviewStep (-1);
        refresh (*dynamic_cast<juce::ChangeListener*> (c.editor));
        EXPECT_FALSE (c.box->isActive());
    }
}

struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Two amplitude rows, loud and 24 dB down, alternate while a note is held.
// Pinning the quiet row makes every step quiet; unpinning brings the
// alternation back.
TEST_F (StepEditorTest, APinnedRowIsHeardAtEveryStep)
{
    ScratchFolder folder;
    const auto file = folder.file ("noise.wav");
    // 480000 samples are ten seconds, longer than the two or so seconds each note is held, so the
    // sample does not run out during a measurement.
    ASSERT_TRUE (writeSampleFile (file, SampleFormat::wav16, makeNoise (1, 480000), 48000.0));
    controller().addSamples ({ file });
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    // Loading happens in the background; a render started earlier could find no sample to play.
    ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));

    auto& amplitudeRows = controller().getAmplitudeListState();
    // The fixture made at least four rows. Removing from the end leaves rows 0 and 1, so the steps
    // alternate between just the two levels.
    while (amplitudeRows.getNumRows() > 2)
        amplitudeRows.removeRow (amplitudeRows.getNumRows() - 1);
    controller().setGain (0, 2, 0.0);
    controller().setGain (1, 2, -24.0);
    runPendingMessages();

    auto editor = makeEditor<vxm::AmplitudeEditor>();

    constexpr int blockSize = 256;
    processor->prepareToPlay (48000.0, blockSize);
    PlayingHead playHead;
    playHead.info.setIsPlaying (true);
    playHead.info.setBpm (120.0);
    processor->setPlayHead (&playHead);
    // Captured by reference below and never reset, so the transport runs on from one measurement
    // to the next without jumping back.
    juce::int64 position = 0;

    // Returns the sum of the block levels of the first channel over the held part of a note. Only
    // ratios between calls have a meaning, as each call adds up the same 400 blocks.
    const auto levelOfAHeldNote = [&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        double sum = 0.0;
        for (int block = 0; block < 400; ++block) // about two seconds: many steps
        {
            playHead.info.setTimeInSamples (position);
            buffer.clear();
            processor->processBlock (buffer, midi);
            // The buffer is reused, so without this the note-on would be sent again with every
            // block.
            midi.clear();
            sum += buffer.getRMSLevel (0, 0, blockSize);
            position += blockSize;
        }
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        // About one more second is rendered but not measured, so the release has time to fade
        // before the next note.
        for (int block = 0; block < 200; ++block)
        {
            playHead.info.setTimeInSamples (position);
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            position += blockSize;
        }
        return sum;
    };

    const auto alternating = levelOfAHeldNote();
    // A silent render would make the later comparisons meaningless and the ratio a division by
    // zero.
    ASSERT_GT (alternating, 0.0);

    select (List::amplitude, { 1 });
    refresh (*editor);
    release (editor->getPreviewStep());
    ASSERT_EQ (controller().getAmplitudePreviewStep(), 1);
    const auto pinned = levelOfAHeldNote();

    release (editor->getPreviewStep());
    ASSERT_EQ (controller().getAmplitudePreviewStep(), -1);
    const auto again = levelOfAHeldNote();

    // 24 dB down is a factor of about 0.063. Alternating steps of equal length average about 0.53
    // of the loud level, so the pinned quiet row should come to about 0.12 of that, well under
    // 0.3. Pinning the loud row would give nearly 2.
    EXPECT_LT (pinned, alternating * 0.3);
    // The tolerance allows for the second run starting at another place in the step pattern.
    EXPECT_NEAR (again / alternating, 1.0, 0.15);

    // The play head is a local object, so the processor has to let go of its pointer before the
    // test returns.
    processor->setPlayHead (nullptr);
    processor->releaseResources();
}

//==============================================================================
// Display states
TEST_F (StepEditorTest, EachEditorShowsItsThreeStates)
{
    auto amplitude = makeEditor<vxm::AmplitudeEditor>();
    auto filter = makeEditor<vxm::FilterEditor>();
    auto pitch = makeEditor<vxm::PitchEditor>();

    struct Case
    {
        List list;
        juce::ChangeListener* editor;
        juce::Component* knob;
        vxm::FollowRuleDropdown* dropdown;
        // Says whether the follow rule dropdown stays visible with several rows selected; of the
        // three editors only the pitch editor keeps it.
        bool dropdownWithSeveral;
    };
    const Case cases[] {
        { List::amplitude, amplitude.get(), &amplitude->getAttack(), &amplitude->getFollowRuleDropdown(), false },
        { List::filter, filter.get(), &filter->getAttack(), &filter->getFollowRuleDropdown(), false },
        { List::pitch, pitch.get(), &pitch->getAttack(), &pitch->getFollowRuleDropdown(), true },
    };
    for (const auto& c : cases)
    {
        select (c.list, {});
        refresh (*c.editor);
        EXPECT_FALSE (c.knob->isVisible());
        EXPECT_FALSE (c.dropdown->isVisible());

        select (c.list, { 1 });
        refresh (*c.editor);
        EXPECT_TRUE (c.knob->isVisible());
        EXPECT_TRUE (c.dropdown->isVisible());
        // The dropdown has to point at the selected row, not merely be visible.
        EXPECT_EQ (c.dropdown->getRowId(), 1);

        select (c.list, { 1, 2 });
        refresh (*c.editor);
        EXPECT_TRUE (c.knob->isVisible());
        EXPECT_EQ (c.dropdown->isVisible(), c.dropdownWithSeveral) << (int) c.list;
    }
}

//==============================================================================
// Amplitude editor
TEST_F (StepEditorTest, AmplitudeValueTexts)
{
    // Pan texts cut off the fraction instead of rounding: -0.999 reads 99L, not 100L.
    const std::pair<double, const char*> pans[] { { -0.999, "99L" }, { -0.5, "50L" }, { 0.0, "C" }, { 0.25, "25R" } };
    for (const auto& [value, text] : pans)
        EXPECT_EQ (vxm::AmplitudeEditor::panToText (value), text);

    // The last three cases round to zero and must carry neither a plus nor a minus sign, even for
    // negative zero.
    const std::pair<double, const char*> gains[] { { 0.0, "0.0dB" }, { 6.0, "+6.0dB" }, { 3.0, "+3.0dB" }, { -12.5, "-12.5dB" },
                                                 { -0.0, "0.0dB" }, { -0.04, "0.0dB" }, { 0.04, "0.0dB" } };
    for (const auto& [value, text] : gains)
        EXPECT_EQ (vxm::AmplitudeEditor::gainToText (value), text);

    auto editor = makeEditor<vxm::AmplitudeEditor>();
    auto& attack = editor->getAttack();
    select (List::amplitude, { 0 });

    controller().setAmplitudeFixedLength (0, false);
    refresh (*editor);
    EXPECT_EQ (attack.getTextFromValue (0.15), "150.0ms");
    EXPECT_EQ (attack.getTextFromValue (0.5), "0.50s");

    // The same knob value of 0.15 now reads as a share of the step, where it was a time of 150 ms
    // before.
    controller().setAmplitudeFixedLength (0, true);
    refresh (*editor);
    EXPECT_EQ (attack.getTextFromValue (0.15), "15.0%");
    EXPECT_EQ (editor->getSustain().getTextFromValue (0.5), "50.0%");
}

TEST_F (StepEditorTest, AFixedLengthRowKeepsItsStagesWithinTheStep)
{
    auto editor = makeEditor<vxm::AmplitudeEditor>();
    auto& rows = controller().getAmplitudeListState();
    select (List::amplitude, { 0 });
    controller().setAmplitudeFixedLength (0, true);
    // Hold, decay and release take 0.2 each, 0.6 of the step together, so the attack may grow to
    // 0.4 at most.
    rows.setAttack (0, 0.0);
    rows.setHold (0, 0.2);
    rows.setDecay (0, 0.2);
    rows.setRelease (0, 0.2);
    refresh (*editor);

    // Asks for 0.5, which is 0.1 too much. The knob itself has to fall back to 0.4 along with the
    // stored row, or the two would disagree.
    editor->getAttack().setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (editor->getAttack().getValue(), 0.4, 1.0e-9);
    EXPECT_NEAR (amplitudeRow (0).attack, 0.4, 1.0e-9);
    // Lets any update that is still waiting arrive, to show that it does not bring the refused 0.5
    // back.
    runPendingMessages();
    EXPECT_NEAR (amplitudeRow (0).attack, 0.4, 1.0e-9);

    // A free-time row has no such limit.
    controller().setAmplitudeFixedLength (0, false);
    refresh (*editor);
    // 0.9 with the other 0.6 makes 1.5, which a fixed-length row would refuse; here the stages are
    // times and may add up to anything.
    editor->getAttack().setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (amplitudeRow (0).attack, 0.9, 1.0e-9);
}

TEST_F (StepEditorTest, AmplitudeEditsReachEverySelectedRow)
{
    auto editor = makeEditor<vxm::AmplitudeEditor>();
    // Rows 1 and 3 are not adjacent, so an edit applied to the range between them would show up in
    // row 2.
    select (List::amplitude, { 1, 3 });
    refresh (*editor);

    editor->getGain().setValue (-6.0, juce::sendNotificationSync);
    editor->getPan().setValue (-0.5, juce::sendNotificationSync);
    release (editor->getTypeSwitch());
    // Takes the state from the switch after the click, so the test holds whichever kind the rows
    // were before.
    const auto fixed = editor->getTypeSwitch().getToggleState();

    for (int row : { 1, 3 })
    {
        EXPECT_NEAR (controller().getGain (row, 2), -6.0, 1.0e-9);
        EXPECT_EQ (controller().getAmplitudeFixedLength (row), fixed);
    }
    // The rows that are not selected keep their 0 dB.
    EXPECT_NEAR (controller().getGain (0, 2), 0.0, 1.0e-9);
    EXPECT_NEAR (controller().getGain (2, 2), 0.0, 1.0e-9);
}

// A drag of any step editor's knob is one undo step: a snapshot taken in the
// middle of the drag is held back, so one undo goes back to before the drag.
TEST_F (StepEditorTest, EveryKnobGestureIsOneUndoStep)
{
    auto amplitude = makeEditor<vxm::AmplitudeEditor>();
    auto filter = makeEditor<vxm::FilterEditor>();
    auto pitch = makeEditor<vxm::PitchEditor>();
    select (List::amplitude, { 0 });
    refresh (*amplitude);

    const struct
    {
        const char* name;
        List list;
        juce::ChangeListener* editor;
        juce::Slider* knob;
        // Two values of one drag: first is in place when the snapshot in the middle is attempted,
        // last is where the drag ends. They differ, so the check after the undo can tell a kept
        // middle snapshot from the starting value.
        double first, last;
        std::function<double()> stored;
    } cases[] {
        { "amplitude gain", List::amplitude, amplitude.get(), &amplitude->getGain(), -3.0, -9.0,
          [this] { return controller().getGain (0, 2); } },
        { "filter cutoff", List::filter, filter.get(), &filter->getCutoff(), 40.0, 90.0,
          [this] { return controller().getFilterCutoff (0); } },
        { "filter amount", List::filter, filter.get(), &filter->getAmount(), 0.25, 0.5,
          [this] { return controller().getFilterEnvAmount (0); } },
        { "pitch amount", List::pitch, pitch.get(), &pitch->getAmount(), -0.25, -0.75,
          [this] { return controller().getPitchEnvAmount (0); } },
    };

    for (const auto& c : cases)
    {
        select (c.list, { 0 });
        refresh (*c.editor);
        const auto before = c.stored();
        // Records the state before the drag, which is the one the undo has to return to.
        takeUndoSnapshot();

        press (*c.knob);
        // Between press and release the suspended flag is set; it is what holds back the snapshot
        // attempted after the first value.
        EXPECT_TRUE (controller().getUndo().suspended.load()) << c.name;
        c.knob->setValue (c.first, juce::sendNotificationSync);
        takeUndoSnapshot();
        c.knob->setValue (c.last, juce::sendNotificationSync);
        release (*c.knob);
        EXPECT_FALSE (controller().getUndo().suspended.load()) << c.name;
        EXPECT_NEAR (c.stored(), c.last, 1.0e-9) << c.name;
        // With the flag cleared again, this snapshot records the finished drag as a single step.
        takeUndoSnapshot();

        controller().getUndo().undo();
        runPendingMessages();
        // Had the snapshot in the middle been kept, this would find c.first. For the gain that is
        // -3 instead of the value before the drag.
        EXPECT_NEAR (c.stored(), before, 1.0e-9) << c.name << ": one undo goes back past the whole drag";
    }
}

//==============================================================================
// Filter editor
TEST_F (StepEditorTest, FilterValueTexts)
{
    // The knob runs from 0 to 140, not in hertz, and the scale is not linear: its midpoint 70
    // reads 665 Hz, far below half of 22000.
    const std::pair<double, const char*> cutoffs[] { { 0.0, "20Hz" }, { 70.0, "665Hz" }, { 100.0, "2981Hz" }, { 140.0, "22000Hz" } };
    for (const auto& [value, text] : cutoffs)
        EXPECT_EQ (vxm::FilterEditor::cutoffToText (value), text) << value;

    // Whole percentages are cut off, not rounded, so 99.9 reads 99%. The signed form keeps one
    // decimal and leaves the sign off zero.
    EXPECT_EQ (vxm::FilterEditor::wholePercentToText (0.999), "99%");
    EXPECT_EQ (vxm::FilterEditor::wholePercentToText (0.5), "50%");
    EXPECT_EQ (vxm::FilterEditor::signedPercentToText (1.0), "+100.0%");
    EXPECT_EQ (vxm::FilterEditor::signedPercentToText (-0.25), "-25.0%");
    EXPECT_EQ (vxm::FilterEditor::signedPercentToText (0.0), "0.0%");
}

TEST_F (StepEditorTest, TheFilterTypeSwitchRoundTrips)
{
    auto editor = makeEditor<vxm::FilterEditor>();
    auto& rows = controller().getFilterListState();
    rows.setFilterType (1, 3); // high-pass
    select (List::filter, { 1 });
    refresh (*editor);
    auto& type = editor->getFilterTypeSwitch();
    EXPECT_EQ ((int) type.getValue(), 3);
    // The names are stored in the reverse order of the values: value 3 finds its name at index 0.
    EXPECT_EQ (editor->filterTypeNames[3 - (int) type.getValue()], "HP");

    // Rows 1 and 2 start with the switch in its old position; one change must write the new type
    // to both of them.
    select (List::filter, { 1, 2 });
    refresh (*editor);
    type.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (rows.getFilterType (1), 0);
    EXPECT_EQ (rows.getFilterType (2), 0);

    type.setValue (2.0, juce::sendNotificationSync);
    // Selecting row 2 alone makes the editor read the type back from the row, which closes the
    // round trip.
    select (List::filter, { 2 });
    refresh (*editor);
    EXPECT_EQ ((int) type.getValue(), 2);
}

//==============================================================================
// Pitch editor
TEST_F (StepEditorTest, ThePitchEditorActsOnASelectionOfRows)
{
    auto editor = makeEditor<vxm::PitchEditor>();
    auto& rows = controller().getPitchListState();
    select (List::pitch, { 0, 2 });
    refresh (*editor);

    auto& dropdown = editor->getFollowRuleDropdown();
    EXPECT_TRUE (dropdown.isVisible());
    // With several rows there is no single row to name, so the id is -1 and the dropdown works on
    // the selection instead.
    EXPECT_EQ (dropdown.getRowId(), -1);
    EXPECT_TRUE (dropdown.selectionMode);
    EXPECT_FALSE (dropdown.rowMode);

    editor->getAmount().setValue (0.5, juce::sendNotificationSync);
    editor->getPitchCell().getInput().setValue (67.0f);
    for (int row : { 0, 2 })
    {
        EXPECT_NEAR (controller().getPitchEnvAmount (row), 0.5, 1.0e-9);
        EXPECT_NEAR (controller().getPitch (row), 67.0, 1.0e-9);
    }
    // Row 1 lies between the two selected rows and must keep its pitch of 60.
    EXPECT_NEAR (controller().getPitch (1), 60.0, 1.0e-9);

    // The same input with a single row selected must write to that row alone and leave the earlier
    // edit of row 0 in place.
    select (List::pitch, { 1 });
    refresh (*editor);
    editor->getPitchCell().getInput().setValue (55.0f);
    EXPECT_NEAR (controller().getPitch (1), 55.0, 1.0e-9);
    EXPECT_NEAR (controller().getPitch (0), 67.0, 1.0e-9);
    juce::ignoreUnused (rows);
}

//==============================================================================
// Pictures inside the window
class StepEditorWindowTest : public StepEditorTest
{
protected:
    // Without a display the test is skipped before anything is written. Otherwise a small file is
    // put into the content folder, creating the folder if needed; it holds just four characters,
    // so it exists but contains no audio.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";
        marker().getParentDirectory().createDirectory();
        marker().replaceWithText ("RIFF");
    }

    static juce::File marker() { return vxm::getContentFolder().getChildFile ("Samples/Silence.wav"); }
};

TEST_F (StepEditorWindowTest, EachEditorOpensInTheWindowAtEveryScale)
{
    struct Case
    {
        const char* name;
        List list;
        int view;
    };
    const Case cases[] { { "amplitudeEditor", List::amplitude, 1 }, { "filterEditor", List::filter, 2 },
                         { "pitchEditor", List::pitch, 3 } };

    for (auto scale : uiScales)
    {
        // The scale is set before the window is created, so the window is laid out at that size
        // from the start.
        setScale (scale);
        std::unique_ptr<VexmoreEditor> window (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();

        for (const auto& c : cases)
        {
            select (c.list, { 1 });
            runPendingMessages();
            auto& editor = window->getChild (c.name);
            ASSERT_TRUE (editor.isVisible()) << c.name;
            // Compares pointers, not texts. That is enough here because both names come from the
            // same table, where each entry has its own literal.
            for (const auto& other : cases)
                if (other.name != c.name)
                    EXPECT_FALSE (window->getChild (other.name).isVisible()) << other.name;

            // The envelope area of one selected row is filled.
            auto picture = snapshotComponent (*window, juce::String (c.name) + "-window-" + juce::String (scale));
            // Compares a point in the middle of the editor, a little above half height, with one
            // near the top edge that lies outside the envelope. The position is a fraction of the
            // height, so it holds at each scale.
            const auto editorPicture = editor.createComponentSnapshot (editor.getLocalBounds());
            EXPECT_NE (editorPicture.getPixelAt (editor.getWidth() / 2, (int) (editor.getHeight() * 0.45)),
                       editorPicture.getPixelAt (editor.getWidth() / 2, 2))
                << c.name << " " << scale;
            juce::ignoreUnused (picture);

            // The pictures of the three selection states are written at one scale only.
            if (juce::approximatelyEqual (scale, 1.0f))
            {
                for (const auto& [state, rows] : { std::pair<const char*, std::vector<int>> { "none", {} },
                                                   { "one", { 1 } },
                                                   { "several", { 1, 2 } } })
                {
                    select (c.list, rows);
                    editor.setVisible (true); // an empty selection may close it in the window
                    // The visibility was forced on just before, so the editor is told to redraw
                    // for the new selection directly.
                    dynamic_cast<juce::ChangeListener&> (editor).changeListenerCallback (nullptr);
                    writeSnapshot (editor.createComponentSnapshot (editor.getLocalBounds()),
                                   juce::String (c.name) + "-" + state);
                }
            }
        }

        // The processor has to forget the window before it is destroyed; otherwise the next
        // createEditorIfNeeded would hand back the old pointer instead of building a window at the
        // new scale.
        processor->editorBeingDeleted (window.get());
        window.reset();
        runPendingMessages();
    }
}
// True only for images of the same size with identical pixels. There is no tolerance, so it suits
// two pictures of the same area at the same scale.
bool pixelsEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The preview box inside the window at every size, in all four editors that
// carry one. "Clear all preview steps" empties a ticked box at once, not at
// the next selection; with several rows selected the box is dimmed, and a
// click on it shows why nothing was pinned instead of passing in silence.
TEST_F (StepEditorWindowTest, PreviewBoxFollowsClearAllAndExplainsSeveralRows)
{
    ScratchFolder folder;
    // Three files give the sample list rows 0 to 2, enough for the selections { 1 } and { 1, 2 }
    // that each list goes through.
    juce::Array<juce::File> files;
    for (auto name : { "kick.wav", "snare.wav", "hat.wav" })
    {
        files.add (folder.file (name));
        ASSERT_TRUE (writeSampleFile (files.getReference (files.size() - 1), SampleFormat::wav16, makeNoise (1, 4800), 48000.0));
    }
    controller().addSamples (files);
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (waitFor ([&] { return ! cache->isLoading(); }));

    using BoxOf = std::function<vxm::PreviewStep& (VexmoreEditor&)>;
    struct Case
    {
        const char* name;
        List list;
        // A function of the window and not a stored pointer, because the window and its boxes are
        // destroyed and rebuilt for each scale.
        BoxOf box;
        std::function<int()> slot;
    };
    const Case cases[] {
        { "sampleEditor", List::samples,
          [] (VexmoreEditor& w) -> vxm::PreviewStep& { return dynamic_cast<vxm::SampleEditor&> (w.getChild ("sampleEditor")).getPreviewStep(); },
          [this] { return controller().getSamplePreviewStep(); } },
        { "amplitudeEditor", List::amplitude,
          [] (VexmoreEditor& w) -> vxm::PreviewStep& { return dynamic_cast<vxm::AmplitudeEditor&> (w.getChild ("amplitudeEditor")).getPreviewStep(); },
          [this] { return controller().getAmplitudePreviewStep(); } },
        { "filterEditor", List::filter,
          [] (VexmoreEditor& w) -> vxm::PreviewStep& { return dynamic_cast<vxm::FilterEditor&> (w.getChild ("filterEditor")).getPreviewStep(); },
          [this] { return controller().getFilterPreviewStep(); } },
        { "pitchEditor", List::pitch,
          [] (VexmoreEditor& w) -> vxm::PreviewStep& { return dynamic_cast<vxm::PitchEditor&> (w.getChild ("pitchEditor")).getPreviewStep(); },
          [this] { return controller().getPitchPreviewStep(); } },
    };

    for (auto scale : uiScales)
    {
        setScale (scale);
        std::unique_ptr<VexmoreEditor> window (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();
        auto& options = dynamic_cast<qlw::Legacy::OptionsMenu<vxm::EditorHost, VexmoreEditor>&> (window->getChild ("options"));
        qlw::HoverTooltips* tooltips = nullptr;
        // The tooltip component is found by its type among the window's direct children.
        for (auto* child : window->getChildren())
            if (auto* t = dynamic_cast<qlw::HoverTooltips*> (child))
                tooltips = t;
        ASSERT_NE (tooltips, nullptr);
        // Used before a click, so that a tip seen afterwards must come from that click. The tip
        // window may not exist yet, hence the null check.
        const auto hideTip = [&]
        {
            if (auto* tips = tooltips->getTooltipWindow())
                tips->hideTip();
        };

        for (const auto& c : cases)
        {
            const auto where = juce::String (c.name) + " at " + juce::String (scale);
            select (c.list, { 1 });
            auto& box = c.box (*window);
            // The window follows the selection through messages, so this waits until the editor is
            // shown and its box has taken note of the single row.
            ASSERT_TRUE (waitFor ([&] { return window->getChild (c.name).isVisible() && box.isVisible() && box.canPinRow(); })) << where;
            // A square as wide as the control is high, at its left end: the tick box without its
            // label, so a change in the label cannot affect the comparison.
            const auto boxArea = window->getLocalArea (&box, box.getLocalBounds().withWidth (box.getHeight()));
            const auto boxPicture = [&] { return window->createComponentSnapshot (boxArea, true, 1.0f); };
            // The picture of the unticked box is taken before the click and serves as the
            // reference for both comparisons below.
            const auto empty = boxPicture();

            release (box);
            ASSERT_EQ (c.slot(), 1) << where;
            ASSERT_TRUE (box.isActive()) << where;
            EXPECT_FALSE (pixelsEqual (boxPicture(), empty)) << where << ": the tick is drawn";

            const auto menu = options.getMenu();
            const auto* clearAll = findMenuItem (menu, "Clear all preview steps");
            ASSERT_TRUE (clearAll != nullptr && clearAll->action != nullptr);
            // Runs the menu item's action directly, without opening the menu on screen.
            clearAll->action();
            // The slot is cleared at once, while the box may follow a few messages later, so only
            // the box gets a wait.
            EXPECT_EQ (c.slot(), -1) << where;
            EXPECT_TRUE (waitFor ([&] { return ! box.isActive(); })) << where;
            EXPECT_TRUE (pixelsEqual (boxPicture(), empty)) << where << ": the tick is gone without a new selection";

            // Several rows: nothing to pin, and the box says so.
            select (c.list, { 1, 2 });
            ASSERT_TRUE (waitFor ([&] { return ! box.canPinRow(); })) << where;
            EXPECT_EQ (box.getTooltip(), vxm::PreviewStep::noRowText());
            hideTip();
            release (box);
            EXPECT_FALSE (box.isActive()) << where;
            EXPECT_EQ (c.slot(), -1) << where;
            auto* tips = tooltips->getTooltipWindow();
            ASSERT_NE (tips, nullptr) << where << ": a click says why nothing was pinned";
            EXPECT_TRUE (tips->isVisible()) << where << ": a click says why nothing was pinned";
            // The tip must lie at least partly inside the window; one placed outside would count
            // as visible and yet never be seen.
            EXPECT_TRUE (tips->getBounds().intersects (window->getLocalBounds())) << where;

            const auto picture = snapshotComponent (*window, "preview-step-several-" + juce::String (c.name) + "-" + juce::String (scale));
            // The part of the control to the right of the tick box, which holds the label. The
            // contrast is measured there because dimming affects the text.
            const auto labelArea = window->getLocalArea (&box, box.getLocalBounds().withTrimmedLeft (box.getHeight()));
            EXPECT_GE (textContrastIn (picture, labelArea), 4.5) << where << ": dimmed, yet readable";
            hideTip();

            // A row pinned before the selection grew can still be let go.
            select (c.list, { 1 });
            ASSERT_TRUE (waitFor ([&] { return box.canPinRow(); })) << where;
            // Pins row 1 while it is the only one selected, to set up the case where the selection
            // grows afterwards.
            release (box);
            select (c.list, { 1, 2 });
            ASSERT_TRUE (waitFor ([&] { return ! box.canPinRow(); })) << where;
            EXPECT_TRUE (box.isActive()) << where;
            // canPinRow is false here, yet the click has to work: it guards only against pinning,
            // not against letting go.
            release (box);
            EXPECT_FALSE (box.isActive()) << where;
            EXPECT_EQ (c.slot(), -1) << where;
        }

        // Detaches and destroys this window before the next scale, then runs the messages that are
        // still waiting.
        processor->editorBeingDeleted (window.get());
        window.reset();
        runPendingMessages();
    }
}
} // namespace
