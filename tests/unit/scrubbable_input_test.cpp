// The scrubbable number box on a plain float model (drags, Shift, wheel,
// Alt-click, typing, width and colours), and the pitch cell that binds one to
// a pitch row or the selection of a real processor.

#include "qlw/uikit/ScrubbableInput.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "tests/common/ShellFixture.h"
#include "ui/editors/PitchCell.h"

#include <vector>

namespace
{
// Needed by the plain TEST cases too, which build JUCE components without the shell fixture.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using qlw::ScrubbableInput;

/** An input bound to a float, recording every value it writes. */
struct BoundInput
{
    // The callbacks capture this, so a BoundInput must stay where it was constructed: a copy or a
    // moved object would still read and write the old one.
    BoundInput (float minimum, float maximum, float start = 0.0f, bool fixed = false)
        : input (fixed, 50, false), model (start)
    {
        input.setRange (minimum, maximum);
        input.getValue = [this] { return model; };
        // Records each write, including one that leaves the value as it was, so tests can tell
        // "written again" from "not written".
        input.setValue = [this] (float v)
        {
            model = v;
            written.push_back (v);
        };
        input.textFromValue = [] (float v) { return juce::String (v, 2); };
        // Comes last because it needs the callbacks above. It reads the model for the text and the
        // width and writes nothing, so written starts empty.
        input.refresh();
    }

    // Presses at height y. Screen y grows downwards, so a later drag to a smaller y raises the
    // value.
    void press (float y, juce::ModifierKeys mods = leftButton())
    {
        input.mouseDown (mouseEventAt (input, { 2.0f, y }, mods));
    }

    // The event's own press position is always y 0, whatever press was given. The expected values
    // count from the y of press: pressing at 100 and dragging to 75 is 25 pixels up, not 75 down.
    void dragTo (float y, juce::ModifierKeys mods = leftButton())
    {
        input.mouseDrag (mouseEventAt (input, { 2.0f, y }, mods, { 2.0f, 0.0f }, true));
    }

    // Released at y 0 wherever the drag ended, so a release that counted as movement would change
    // the model and fail the tests.
    void release()
    {
        input.mouseUp (mouseEventAt (input, { 2.0f, 0.0f }, leftButton()));
    }

    ScrubbableInput input;
    // Tests also change this directly, to act as a model that moves without the input knowing.
    float model;
    std::vector<float> written;
};

// A press event with a click count of 2, built by hand so that no real pointer timing is involved.
juce::MouseEvent doubleClickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f }, leftButton(),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             { 2.0f, 2.0f }, now, 2, false);
}

// The entry must already be open. Do not use a reference to it after this returns: handling the
// key can remove the editor.
void typeAndPress (ScrubbableInput& input, const juce::String& text, int key)
{
    // The false keeps the editor from announcing the change, so the key press alone decides what
    // happens to the text.
    input.getTextEntry().setText (text, false);
    input.getTextEntry().keyPressed (juce::KeyPress (key));
    runPendingMessages(); // the entry posts its Return and Escape
}

// The value moves by pixels up divided by the sensitivity: 75 / 150 adds 0.5 to 10, and -50 / 25
// takes 2 away.
TEST (ScrubbableInputDrag, EveryDragSensitivityOfPixelsMovesOneUnit)
{
    struct Case
    {
        float sensitivity, pixelsUp, expected;
    };

    for (const auto& c : { Case { 25.0f, 25.0f, 11.0f }, Case { 25.0f, -50.0f, 8.0f }, Case { 150.0f, 75.0f, 10.5f },
                           Case { 20.0f, 40.0f, 12.0f } })
    {
        BoundInput bound (0.0f, 100.0f, 10.0f);
        bound.input.setDragSensitivity (c.sensitivity);
        bound.press (100.0f);
        bound.dragTo (100.0f - c.pixelsUp);
        bound.release();
        EXPECT_FLOAT_EQ (bound.model, c.expected) << c.sensitivity << " " << c.pixelsUp;
    }
}

// What a drag asks beyond the limit is dropped, not stored. 200 pixels up from 9 asks for 17 and
// gives 10. If 17 were kept, one unit back would be 16, still shown as 10, and the pointer would
// seem stuck.
TEST (ScrubbableInputDrag, ComingBackFromPastTheMaximumMovesAtOnce)
{
    BoundInput bound (0.0f, 10.0f, 9.0f);
    bound.press (500.0f);
    bound.dragTo (300.0f); // 8 units asked, 1 left
    EXPECT_FLOAT_EQ (bound.model, 10.0f);
    bound.dragTo (325.0f); // one unit back down
    EXPECT_FLOAT_EQ (bound.model, 9.0f);
    bound.release();
}

// Under Shift the model receives rounded values, but the drag goes on from the unrounded one. If
// the rounded value were fed back, each step of 0.2 would round to 10 again and a slow drag would
// not move.
TEST (ScrubbableInputDrag, ShiftSendsWholeNumbersWhileTheAccumulatorKeepsTheFraction)
{
    BoundInput bound (0.0f, 100.0f, 10.0f);
    bound.press (100.0f);
    const auto shift = leftButton (juce::ModifierKeys::shiftModifier);

    // Ten drags of 5 pixels, 0.2 units each at the default 25 pixels per unit: 10 + 2 = 12.
    for (float y = 95.0f; y >= 50.0f; y -= 5.0f)
        bound.dragTo (y, shift);

    for (const float v : bound.written)
        EXPECT_EQ (v, std::round (v));

    EXPECT_FLOAT_EQ (bound.input.getWorkingValue(), 12.0f);
    // The first entry belongs to the first drag, so the press itself must not write a value.
    EXPECT_FLOAT_EQ (bound.written[0], 10.0f); // 10.2 rounds down
    EXPECT_FLOAT_EQ (bound.written[2], 11.0f); // 10.6 rounds up
    bound.release();
}

TEST (ScrubbableInputDrag, AltClickResetsOnlyWithADefault)
{
    BoundInput withoutDefault (0.0f, 100.0f, 40.0f);
    withoutDefault.press (100.0f, leftButton (juce::ModifierKeys::altModifier));
    // Without a default the Alt press starts an ordinary drag: 25 pixels up add one unit to 40.
    withoutDefault.dragTo (75.0f);
    withoutDefault.release();
    EXPECT_FLOAT_EQ (withoutDefault.model, 41.0f) << "a plain drag";

    BoundInput withDefault (0.0f, 100.0f, 40.0f);
    withDefault.input.setDefaultValue (7.0f);
    withDefault.press (100.0f, leftButton (juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ (withDefault.model, 7.0f);
    // 50 pixels up would give 9 if the reset had also started a drag.
    withDefault.dragTo (50.0f);
    withDefault.release();
    EXPECT_FLOAT_EQ (withDefault.model, 7.0f) << "no drag follows the reset";
}

// Whoever listens can rely on one start and one end for each accepted press, in that order, even
// if the pointer does not move between them.
TEST (ScrubbableInputDrag, DragStartAndEndFrameTheGesture)
{
    BoundInput bound (0.0f, 10.0f);
    std::vector<juce::String> calls;
    bound.input.onDragStart = [&] { calls.push_back ("start"); };
    bound.input.onDragEnd = [&] { calls.push_back ("end"); };

    bound.input.mouseDown (mouseEventAt (bound.input, { 2.0f, 2.0f }, rightButton()));
    EXPECT_TRUE (calls.empty()) << "a right press is refused";

    bound.press (10.0f);
    EXPECT_TRUE (bound.input.isMouseHeld());
    bound.release();
    EXPECT_FALSE (bound.input.isMouseHeld());
    // Exactly two calls: the refused right press has added neither a start nor an end.
    EXPECT_EQ (calls, (std::vector<juce::String> { "start", "end" }));

    bound.input.setEnabled (false);
    bound.press (10.0f);
    // 10 pixels up would move an enabled input to 0.4.
    bound.dragTo (0.0f);
    EXPECT_FLOAT_EQ (bound.model, 0.0f) << "a disabled input takes no drag";
}

// A wheel event moves by one interval in the direction of its sign: a delta of 0.1 still adds the
// full 0.25.
TEST (ScrubbableInputWheel, StepsByTheIntervalFromTheModelAndClamps)
{
    BoundInput bound (0.0f, 1.0f, 0.5f);
    bound.input.setInterval (0.25f);
    juce::MouseWheelDetails up {};
    up.deltaY = 0.1f;
    juce::MouseWheelDetails down {};
    down.deltaY = -0.1f;

    const auto e = mouseEventAt (bound.input, { 2.0f, 2.0f }, juce::ModifierKeys());
    bound.input.mouseWheelMove (e, up);
    EXPECT_FLOAT_EQ (bound.model, 0.75f);
    // The next step must start here: 0.1 - 0.25 is below zero and clamps to 0. Starting from the
    // box's last value, 0.75, it would give 0.5.
    bound.model = 0.1f; // changed behind the box
    bound.input.mouseWheelMove (e, down);
    EXPECT_FLOAT_EQ (bound.model, 0.0f);
    bound.input.mouseWheelMove (e, down);
    EXPECT_FLOAT_EQ (bound.model, 0.0f);
    EXPECT_EQ (bound.written.size(), 3u) << "written also when it stays";
}

// Adds nothing to ShellTest; it gives the tests below the shell's setup, which the drag and wheel
// tests do without.
class ScrubbableInputText : public ShellTest
{
};

TEST_F (ScrubbableInputText, DoubleClickOpensTheEntryAndReturnOrFocusLossApplies)
{
    BoundInput bound (0.0f, 10.0f, 2.5f);
    bound.input.mouseDown (doubleClickOn (bound.input));
    bound.input.mouseUp (doubleClickOn (bound.input));
    // Stops the test here if nothing opened, since the following lines use the entry.
    ASSERT_TRUE (bound.input.isEditing());
    EXPECT_EQ (bound.input.getTextEntry().getText(), "2.50");
    // The whole text is selected, so typing replaces it.
    EXPECT_EQ (bound.input.getTextEntry().getHighlightedText(), "2.50");

    typeAndPress (bound.input, "40", juce::KeyPress::returnKey);
    EXPECT_FALSE (bound.input.isEditing());
    EXPECT_FLOAT_EQ (bound.model, 10.0f) << "typed values are clamped";

    bound.input.openTextEntry();
    bound.input.getTextEntry().setText ("abc", false);
    // Calls the editor's callback directly, which spares the test from moving real keyboard focus.
    bound.input.getTextEntry().onFocusLost();
    EXPECT_FLOAT_EQ (bound.model, 0.0f) << "no number reads as 0";
}

TEST_F (ScrubbableInputText, EscapeWritesNothing)
{
    BoundInput bound (0.0f, 10.0f, 2.5f);
    bound.input.openTextEntry();
    typeAndPress (bound.input, "7", juce::KeyPress::escapeKey);
    EXPECT_FALSE (bound.input.isEditing());
    // Stricter than the model check below, which would also pass if 2.5 had been written back.
    EXPECT_TRUE (bound.written.empty());
    EXPECT_FLOAT_EQ (bound.model, 2.5f);
}

// Every JUCE text editor makes JUCE poll the pointer ten times a second and
// blink a caret for as long as it exists, and a list holds a box on each row:
// a box holds one only while it is typed into.
TEST_F (ScrubbableInputText, HoldsATextEditorOnlyWhileTypedInto)
{
    BoundInput bound (0.0f, 10.0f, 2.5f);
    // Counts the direct children that are text editors, so both a leftover editor and a second one
    // show up.
    const auto textEditors = [&]
    {
        int count = 0;
        for (auto* child : bound.input.getChildren())
            count += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
        return count;
    };

    EXPECT_EQ (textEditors(), 0);
    bound.input.openTextEntry();
    EXPECT_EQ (textEditors(), 1);
    typeAndPress (bound.input, "4", juce::KeyPress::returnKey);
    // Runs whatever the first round posted in turn, so the editor has gone before it is counted.
    runPendingMessages();
    EXPECT_FLOAT_EQ (bound.model, 4.0f);
    EXPECT_EQ (textEditors(), 0);

    // Opened again before the last one has gone: one entry, and it stays.
    bound.input.openTextEntry();
    // The callback ends editing at once, while the editor's removal is still waiting in the
    // message queue.
    bound.input.getTextEntry().onEscapeKey();
    EXPECT_FALSE (bound.input.isEditing());
    bound.input.openTextEntry();
    // The removal left from the Escape runs now and must not take the newly opened entry with it.
    runPendingMessages();
    EXPECT_TRUE (bound.input.isEditing());
    EXPECT_EQ (textEditors(), 1);
    EXPECT_EQ (bound.input.getTextEntry().getText(), "4.00");
}

TEST_F (ScrubbableInputText, AFreeBoxTakesItsTextsWidthAndAFixedOneKeepsItsOwn)
{
    BoundInput free (-100.0f, 100.0f, 5.0f);
    // Measured anew at each call from the text then shown, plus 3 pixels. It has to be called
    // after refresh to give the new width.
    const auto width = [&] { return qlw::Utils::getTextWidthInt (free.input.getDisplayedText(), qlw::Fonts::regular()) + 3; };
    EXPECT_EQ (free.input.getWidth(), width());
    EXPECT_EQ (free.input.getHeight(), 15);

    free.model = -55.0f; // gains a sign and a digit
    // The model was changed directly, so the box learns of it, and resizes from "5.00" to
    // "-55.00", through this call.
    free.input.refresh();
    EXPECT_EQ (free.input.getWidth(), width());

    // With fixed set, the 50 given to the constructor stays, whatever the text needs.
    BoundInput fixed (0.0f, 100.0f, 5.0f, true);
    EXPECT_EQ (fixed.input.getWidth(), 50);
}

TEST_F (ScrubbableInputText, TheHighlightStaysWhileTheMouseIsHeld)
{
    BoundInput bound (0.0f, 10.0f);
    const auto normal = juce::Colours::white, highlighted = juce::Colours::orange, disabled = juce::Colours::grey;
    bound.input.setColours (normal, highlighted, disabled);
    EXPECT_EQ (bound.input.getCurrentTextColour(), normal);
    bound.press (2.0f);
    EXPECT_EQ (bound.input.getCurrentTextColour(), highlighted) << "held, pointer elsewhere";
    bound.release();
    bound.input.setEnabled (false);
    EXPECT_EQ (bound.input.getCurrentTextColour(), disabled);
}

//==============================================================================
class PitchCellTest : public ShellTest
{
protected:
    // Guarantees rows 0 to 2, which the tests below address by number.
    PitchCellTest()
    {
        auto& pitch = controller().getPitchListState();
        while (pitch.getNumRows() < 3)
            controller().addPitchRow (-1);
    }

    double pitchOf (int row) { return controller().getPitch (row); }
};

// Note 60 is the zero point: 48.5 - 60 is shown as -11.50.
TEST_F (PitchCellTest, ShowsSemitonesFromTheUnshiftedNote)
{
    for (const auto& [value, text] : std::vector<std::pair<float, juce::String>> {
             { 72.0f, "+12.00" }, { 60.0f, "0.00" }, { 48.5f, "-11.50" }, { 127.0f, "+67.00" } })
        EXPECT_EQ (vxm::PitchCell::textFromPitch (value), text);
}

// Typed text is an offset from note 60 and is clamped after the addition, to 1 to 127. "+200"
// gives 260 and stores 127, "-100" gives -40 and stores 1, and "abc" counts as an offset of 0.
TEST_F (PitchCellTest, TypedTextIsClampedToTheNoteRange)
{
    vxm::PitchCell cell (&controller());
    cell.setRowId (1);

    for (const auto& [typed, expected] : std::vector<std::pair<juce::String, double>> {
             { "12", 72.0 }, { "abc", 60.0 }, { "+200", 127.0 }, { "-100", 1.0 }, { "-0.5", 59.5 } })
    {
        cell.getInput().openTextEntry();
        typeAndPress (cell.getInput(), typed, juce::KeyPress::returnKey);
        EXPECT_DOUBLE_EQ (pitchOf (1), expected) << typed;
    }

    EXPECT_DOUBLE_EQ (pitchOf (0), 60.0) << "only the bound row";
}

TEST_F (PitchCellTest, BoundToTheSelectionItWritesSelectedRowsOrAll)
{
    vxm::PitchCell cell (&controller());
    cell.setRowId (-1);
    // No refresh follows, so the cell's text has to keep up with the model without the test's
    // help.
    controller().setPitch (0, 64.0);
    EXPECT_EQ (cell.getInput().getDisplayedText(), "+4.00") << "the first row's pitch";

    controller().selectRow (1, vxm::SelectionModel::pitch, true);
    // Added to row 1, not put in its place: both rows must receive the typed 3, that is 60 + 3 =
    // 63, while row 0 keeps 64.
    controller().selectRow (2, vxm::SelectionModel::pitch, false);
    cell.getInput().openTextEntry();
    typeAndPress (cell.getInput(), "3", juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ (pitchOf (0), 64.0);
    EXPECT_DOUBLE_EQ (pitchOf (1), 63.0);
    EXPECT_DOUBLE_EQ (pitchOf (2), 63.0);

    // With nothing selected the same cell writes to every row, so row 0 changes here for the first
    // time.
    controller().clearSelection();
    cell.getInput().openTextEntry();
    typeAndPress (cell.getInput(), "-2", juce::KeyPress::returnKey);
    for (int row = 0; row < 3; ++row)
        EXPECT_DOUBLE_EQ (pitchOf (row), 58.0);
}

// A drag writes the pitch at each step, so undo is suspended from press to release; otherwise one
// gesture could leave a snapshot for each step.
TEST_F (PitchCellTest, UndoSnapshotsWaitForTheEndOfAGesture)
{
    vxm::PitchCell cell (&controller());
    cell.setRowId (0);
    auto& input = cell.getInput();
    input.mouseDown (mouseEventAt (input, { 2.0f, 100.0f }, leftButton()));
    EXPECT_TRUE (controller().getUndo().suspended.load());
    input.mouseDrag (mouseEventAt (input, { 2.0f, 50.0f }, leftButton(), { 2.0f, 100.0f }, true));
    // 50 pixels up at 25 per semitone add 2 to 60. The row already has the value while undo is
    // still suspended.
    EXPECT_DOUBLE_EQ (pitchOf (0), 62.0);
    input.mouseUp (mouseEventAt (input, { 2.0f, 50.0f }, leftButton()));
    EXPECT_FALSE (controller().getUndo().suspended.load());
}

} // namespace
