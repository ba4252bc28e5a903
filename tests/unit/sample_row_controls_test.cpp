// The play-mode and length dropdowns and the tune and tempo cells on a real
// processor's sample list: what they show for a row and for a selection, the
// menus they offer, and which rows a choice, a drag or a typed value reaches.

#include "tests/common/ShellFixture.h"
#include "ui/sample/BPMCell.h"
#include "ui/sample/LengthDropdown.h"
#include "ui/sample/PlayModeDropdown.h"
#include "ui/sample/TuneCell.h"

#include <vector>

namespace
{
// Initialised with the other namespace-scope objects, before a test body runs. Nothing reads the
// constant afterwards, hence the attribute.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::LengthDropdown;
using vxm::PlayModeDropdown;
using vxm::SelectionModel;

// Gives each test a fresh list of five rows with nothing selected. The helpers write through the
// controller and read back from the list state, so a check on them sees what reached the model,
// not what a control believes it wrote.
class SampleRowControlsTest : public ShellTest
{
protected:
    SampleRowControlsTest()
    {
        // Rows need no sound here: the files are never read.
        juce::Array<juce::File> files;
        // Five rows, 0 to 4. The expected vectors in the tables below have five entries for this
        // reason, so a change to this count has to be carried into them.
        for (int i = 0; i < 5; ++i)
            files.add (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("row" + juce::String (i) + ".wav"));
        controller().addSamples (files);
        // Drops any selection that adding the files may have left, so a test that does not call
        // select starts from none.
        controller().clearSelection();
        // Delivers whatever the calls above have posted, so that it cannot arrive in the middle of
        // a test.
        runPendingMessages();
    }

    vxm::SampleListState& samples() { return controller().getSampleListState(); }

    // Makes the given rows the whole selection; an empty list leaves nothing selected.
    void select (std::initializer_list<int> rows)
    {
        // The loop adds row by row, so without this the rows of an earlier case would stay
        // selected.
        controller().clearSelection();
        for (const int row : rows)
            controller().selectRow (row, SelectionModel::samples, false);
    }

    // The play mode of each row in list order, so one comparison catches a missed row as well as a
    // row that should have been left alone.
    std::vector<int> playModes()
    {
        std::vector<int> modes;
        for (int i = 0; i < samples().getNumRows(); ++i)
            modes.push_back (samples().getPlayMode (i));
        return modes;
    }

    std::vector<int> lengths()
    {
        std::vector<int> result;
        for (int i = 0; i < samples().getNumRows(); ++i)
            result.push_back (samples().getLength (i));
        return result;
    }

    // Builds a control for one row, or for the selection when row is -1, at the list cell's size.
    // The size is truncated to whole pixels: scale 1.5 gives 105 by 45.
    template <typename Control>
    std::unique_ptr<Control> make (int row, float scale = 1.0f)
    {
        // Set before the control is constructed, so that whatever it takes from the scale at that
        // point fits its size. The scale stays set after the call; a later call without one puts
        // it back to 1.
        setScale (scale);
        auto control = std::make_unique<Control> (&controller());
        control->setRowId (row);
        control->setSize ((int) (70 * scale), (int) (30 * scale));
        return control;
    }

    /** Whether the left fifth of the control, where the icon goes, has any pixel of the text colour. */
    bool iconDrawn (juce::Component& control)
    {
        // The snapshot paints the control, which counts as its first paint if it had none before.
        // Tests on paint-time state depend on this.
        const auto image = control.createComponentSnapshot (control.getLocalBounds(), false);
        const auto white = layout->getColour ("ColourWhite");
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth() / 5 + 3; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f && image.getPixelAt (x, y).getAlpha() > 128
                    && std::abs (image.getPixelAt (x, y).getBrightness() - white.getBrightness()) < 0.3f)
                    return true;
        return false;
    }
};

// Modes 0 to 5 play normally and 6 to 11 are the same six stretched. The two halves share menu
// texts and icons, since the submenu tells them apart, while the painted text and the tooltip have
// to name the stretching themselves.
TEST_F (SampleRowControlsTest, EveryPlayModeHasItsTextsIconAndMenuItem)
{
    struct Case
    {
        int mode;
        const char* menuText;
        const char* painted;
        const char* tooltip;
        // Index of the icon. A legato mode shares the icon of its plain loop, so modes 2, 4, 8 and
        // 10 all have 2.
        int icon;
    };
    // The texts are compared exactly, so the blank that ends the painted text of mode 11 is part
    // of what is expected.
    const Case cases[] = {
        { 0, "Forward", "Forward", "Forwards (normal)", 0 },
        { 1, "Reverse", "Reverse", "Reverse (normal)", 1 },
        { 2, "Loop", "Loop", "Loop (normal)", 2 },
        { 3, "Ping-pong", "PingPong", "Ping-pong Loop (normal)", 3 },
        { 4, "Loop Legato", "Loop Leg.", "Loop Legato (normal)", 2 },
        { 5, "Ping-pong Legato", "PingPong L.", "Ping-pong Loop Legato (normal)", 3 },
        { 6, "Forward", "Fwd. Str", "Forwards (stretched)", 0 },
        { 7, "Reverse", "Rev. Str.", "Reverse (stretched)", 1 },
        { 8, "Loop", "Loop Str.", "Loop (stretched)", 2 },
        { 9, "Ping-pong", "PPong Str.", "Ping-pong Loop (stretched)", 3 },
        { 10, "Loop Legato", "Lp. Lg. St.", "Loop Legato (stretched)", 2 },
        { 11, "Ping-pong Legato", "PPng L. St. ", "Ping-pong Loop Legato (stretched)", 3 },
    };

    auto dropdown = make<PlayModeDropdown> (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        EXPECT_EQ (PlayModeDropdown::getMenuText (c.mode), c.menuText);
        EXPECT_EQ (PlayModeDropdown::getPaintedText (c.mode), c.painted);
        EXPECT_EQ (PlayModeDropdown::getIconIndex (c.mode), c.icon);

        // Comes before the tooltip is read and the menu is built, as both depend on the mode set
        // here.
        dropdown->setPlayMode (c.mode);
        EXPECT_EQ (dropdown->getTooltip(), c.tooltip);

        // The item of the mode is ticked, in its submenu, and nothing else is.
        const auto menu = dropdown->buildPlayModeMenu();
        EXPECT_EQ (menuTexts (menu), juce::StringArray ({ "Normal>", "Stretch>" }));
        juce::PopupMenu::MenuItemIterator top (menu);
        for (int sub = 0; top.next(); ++sub)
        {
            const auto& submenu = top.getItem();
            // The submenu holding the current mode is ticked too. For mode 8 the first comparison
            // is false, so "Normal" (sub 0) must be unticked and "Stretch" (sub 1) ticked.
            EXPECT_EQ (submenu.isTicked, (c.mode < 6) == (sub == 0));
            EXPECT_TRUE (submenu.isEnabled);

            juce::PopupMenu::MenuItemIterator items (*submenu.subMenu);
            for (int i = 0; items.next(); ++i)
            {
                const auto& item = items.getItem();
                // Six modes to a submenu: the fourth item of "Stretch" is 1 * 6 + 3 = 9, with ID
                // 1009.
                const int mode = sub * 6 + i;
                // The offset of 1000 keeps mode 0 apart from ID 0, which a popup menu returns when
                // it is dismissed.
                EXPECT_EQ (item.itemID, 1000 + mode);
                EXPECT_EQ (item.text, PlayModeDropdown::getMenuText (mode));
                EXPECT_EQ (item.isTicked, mode == c.mode);
                EXPECT_TRUE (item.isEnabled);
                EXPECT_NE (item.image, nullptr);
            }
        }
    }

    // A mode with no entry keeps the last tooltip and draws no text.
    dropdown->setPlayMode (12);
    // The loop ended on mode 11, so its tooltip is the one that must remain.
    EXPECT_EQ (dropdown->getTooltip(), "Ping-pong Loop Legato (stretched)");
    EXPECT_EQ (PlayModeDropdown::getIconIndex (12), -1);
    EXPECT_EQ (PlayModeDropdown::getPaintedText (-1), "");
}

// Every mode's text stays clear of its icon in the list's Mode cell at every
// scale: some column between the icon and the text holds no ink at all.
TEST_F (SampleRowControlsTest, PlayModeTextsKeepClearOfTheirIcons)
{
    for (const auto scale : vxmtest::uiScales)
    {
        // Made anew for each scale, because make sets the scale before it constructs the control.
        auto dropdown = make<PlayModeDropdown> (0, scale);
        for (int mode = 0; mode < PlayModeDropdown::numModes; ++mode)
        {
            dropdown->setPlayMode (mode);
            const auto image = dropdown->createComponentSnapshot (dropdown->getLocalBounds(), false);
            // Whether column x holds any visible pixel. The limits are lower than in iconDrawn, so
            // that faint smoothed edges also count as ink and cannot pass for a gap.
            const auto inkIn = [&image] (int x)
            {
                for (int y = 0; y < image.getHeight(); ++y)
                    if (image.getPixelAt (x, y).getAlpha() > 60 && image.getPixelAt (x, y).getBrightness() > 0.3f)
                        return true;
                return false;
            };

            // From the first inked column (the icon) on, an empty one comes before the text.
            int x = 0;
            // Three scans share x: past the empty margin, past the icon, then across the gap to
            // the text. Each checks the width first, so an image without ink ends at the width and
            // is not read outside.
            while (x < image.getWidth() && ! inkIn (x))
                ++x;
            while (x < image.getWidth() && inkIn (x))
                ++x;
            const auto gap = x;
            while (x < image.getWidth() && ! inkIn (x))
                ++x;
            // At scale 1 the gap must begin before column 23. If the icon and text touched, the
            // second scan would run on through the text and stop further right.
            EXPECT_LT (gap, image.getWidth() / 3) << PlayModeDropdown::getPaintedText (mode) << " at " << scale;
            // Reaching the right edge in the third scan means that no ink followed the gap.
            EXPECT_LT (x, image.getWidth()) << "no text: " << PlayModeDropdown::getPaintedText (mode) << " at " << scale;
            if (scale == 1.0f && mode == 10)
                vxmtest::snapshotComponent (*dropdown, "play_mode_loop_legato_stretched_1");
        }
    }
}

// A row's cell writes to its own row until two or more rows are selected; then it writes to those,
// even when its own row is not among them. A control bound to -1 writes to the selected rows.
TEST_F (SampleRowControlsTest, PlayModeChoiceReachesTheSelectionBeforeTheBoundRow)
{
    struct Case
    {
        const char* name;
        int boundRow;
        std::initializer_list<int> selected;
        // A menu ID, 1000 plus the mode, or 0 for a menu closed without a choice. ID 1011
        // therefore sets mode 11.
        int chosenId;
        std::vector<int> expectedModes;
    };
    const Case cases[] = {
        { "a row's cell sets that row", 3, {}, 1011, { 0, 0, 0, 11, 0 } },
        { "a row's cell with one other row selected sets its own row", 3, { 1 }, 1002, { 0, 0, 0, 2, 0 } },
        { "a row's cell with rows 1 and 2 selected sets them, not row 3", 3, { 1, 2 }, 1008, { 0, 8, 8, 0, 0 } },
        { "the selection control sets the single selected row", -1, { 4 }, 1005, { 0, 0, 0, 0, 5 } },
        { "a dismissed menu changes nothing", 3, {}, 0, { 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one list, so every row goes back to mode 0 before the next choice is
        // applied.
        for (int i = 0; i < samples().getNumRows(); ++i)
            samples().setPlayMode (i, 0);
        select (c.selected);

        auto dropdown = make<PlayModeDropdown> (c.boundRow);
        dropdown->applyPlayModeChoice (c.chosenId);
        EXPECT_EQ (playModes(), c.expectedModes);
    }
}

// A control bound to -1 shows a value while the selected rows agree on it and "Mult." when they do
// not.
TEST_F (SampleRowControlsTest, SelectionDropdownsShowMultOnlyWhenTheRowsDiffer)
{
    // Both controls exist before the selection and the values do, so what they show has to follow
    // later changes and cannot be fixed when they are bound.
    auto mode = make<PlayModeDropdown> (-1);
    auto length = make<LengthDropdown> (-1);
    select ({ 1, 2 });

    samples().setPlayMode (1, 2);
    samples().setPlayMode (2, 8);
    samples().setLength (1, 4);
    samples().setLength (2, 8);
    // -1 stands for "no common mode"; it has no icon, which the next check sees in the pixels.
    EXPECT_EQ (mode->getShownMode(), -1);
    EXPECT_FALSE (iconDrawn (*mode)) << "\"Mult.\" is drawn alone";
    EXPECT_EQ (length->getShownText(), "Mult.");

    // Row 2 already holds 8 for both values, so changing row 1 is enough to make them agree.
    samples().setPlayMode (1, 8);
    samples().setLength (1, 8);
    EXPECT_EQ (mode->getShownMode(), 8);
    EXPECT_TRUE (iconDrawn (*mode));
    EXPECT_EQ (PlayModeDropdown::getPaintedText (mode->getShownMode()), "Loop Str.");
    EXPECT_EQ (length->getShownText(), "1/8");

    // A row's cell shows what its owner handed it, not the selection.
    auto cell = make<PlayModeDropdown> (0);
    // Rows 1 and 2 are still selected with mode 8, so a cell that looked at the selection would
    // show 8 here.
    cell->setPlayMode (3);
    EXPECT_EQ (cell->getShownMode(), 3);
}

TEST_F (SampleRowControlsTest, IconsTakeTheTextColourOnceAtTheFirstPaint)
{
    auto dropdown = make<PlayModeDropdown> (0);
    dropdown->setPlayMode (0);
    // Setting a mode must not tint the icons yet. This has to be checked before iconDrawn, whose
    // snapshot is the first paint.
    EXPECT_FALSE (dropdown->areIconsTinted());

    EXPECT_TRUE (iconDrawn (*dropdown)) << "a forward icon in the skin's white on a clear background";
    EXPECT_TRUE (dropdown->areIconsTinted());
}

TEST_F (SampleRowControlsTest, LengthMenuListsTheChoicesAndTicksOnlyAKnownLength)
{
    auto dropdown = make<LengthDropdown> (0);
    // Lengths are counted in 64ths: 8 is 8/64 = 1/8, 12 is 3/16 and 24 is 3/8. 0 stands for
    // "Free".
    const int ticks[] = { 0, 1, 2, 4, 8, 12, 16, 20, 24, 32 };
    const char* names[] = { "Free", "1/64", "1/32", "1/16", "1/8", "3/16", "1/4", "5/16", "3/8", "1/2" };

    // 8 is in the table, so one item is ticked. 3 lies between two entries, so none is. It comes
    // last because the check after the loop needs the unnamed length still set.
    for (const int stored : { 8, 3 })
    {
        dropdown->setLength (stored);
        const auto menu = dropdown->buildLengthMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        int i = 0;
        for (; items.next(); ++i)
        {
            // Stops the test before a menu with extra items could index past the two arrays.
            ASSERT_LT (i, 10);
            EXPECT_EQ (items.getItem().itemID, 100 + ticks[i]);
            EXPECT_EQ (items.getItem().text, names[i]);
            EXPECT_EQ (items.getItem().isTicked, ticks[i] == stored);
        }
        // The loop by itself would accept a menu that is too short.
        EXPECT_EQ (i, 10);
    }

    // A length without a name shows nothing.
    EXPECT_EQ (dropdown->getShownText(), "");
}

// Unlike the play mode, a length chosen in a row's cell stays in that row whatever is selected,
// unless Ctrl is held. Ctrl sends it to the selection if that has two or more rows, otherwise to
// the whole list.
TEST_F (SampleRowControlsTest, CtrlSendsALengthToTheSelectionOrEveryRow)
{
    struct Case
    {
        const char* name;
        int boundRow;
        bool ctrl;
        std::initializer_list<int> selected;
        std::vector<int> expected;
    };
    // 8 ticks ("1/8") chosen in every case.
    const Case cases[] = {
        { "a row's cell sets only its row", 2, false, {}, { 0, 0, 8, 0, 0 } },
        { "a row's cell ignores a selection without Ctrl", 2, false, { 0, 1 }, { 0, 0, 8, 0, 0 } },
        { "Ctrl with nothing selected sets every row", 2, true, {}, { 8, 8, 8, 8, 8 } },
        { "Ctrl with one row selected sets every row", 2, true, { 4 }, { 8, 8, 8, 8, 8 } },
        { "Ctrl with two rows selected sets those two", 2, true, { 0, 1 }, { 8, 8, 0, 0, 0 } },
        { "the selection control sets the selected rows", -1, false, { 3, 4 }, { 0, 0, 0, 8, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int i = 0; i < samples().getNumRows(); ++i)
            samples().setLength (i, 0);
        select (c.selected);

        auto dropdown = make<LengthDropdown> (c.boundRow);
        // Menu IDs are 100 plus the ticks, so 108 chooses 8.
        dropdown->applyLengthChoice (108, c.ctrl);
        EXPECT_EQ (lengths(), c.expected);

        // Runs on the result of the first choice, so a dismissal taken as length 0 would show up
        // as rows set back to 0.
        dropdown->applyLengthChoice (0, c.ctrl);
        EXPECT_EQ (lengths(), c.expected) << "a dismissed menu changes nothing";
    }
}

// A tune has two decimals and a plus sign above zero, a tempo has one decimal and no plus.
// Formatting does not clamp: 145 is printed as a tune although a drag stops at 24.
TEST_F (SampleRowControlsTest, TuneAndTempoTexts)
{
    struct Case
    {
        float value;
        const char* tune;
        const char* bpm;
    };
    const Case cases[] = {
        { 12.0f, "+12.00", "12.0" },
        { -0.5f, "-0.50", "-0.5" },
        { 0.0f, "0.00", "0.0" },
        { 1.5f, "+1.50", "1.5" },
        { 145.0f, "+145.00", "145.0" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (vxm::TuneCell::textFromTune (c.value), c.tune);
        EXPECT_EQ (vxm::BPMCell::textFromBpm (c.value), c.bpm);
    }
}

TEST_F (SampleRowControlsTest, TuneCellDragsStopAtTheRangeAndAltClickResets)
{
    auto cell = make<vxm::TuneCell> (1);
    auto& input = cell->getInput();

    input.mouseDown (mouseEventAt (input, { 2.0f, 1000.0f }, leftButton()));
    EXPECT_TRUE (controller().getUndo().suspended);
    // 1000 pixels up at 25 pixels per semitone asks for 40 semitones, so the result of 24 comes
    // from the upper limit.
    input.mouseDrag (mouseEventAt (input, { 2.0f, 0.0f }, leftButton(), { 2.0f, 1000.0f }, true));
    input.mouseUp (mouseEventAt (input, { 2.0f, 0.0f }, leftButton()));
    EXPECT_FALSE (controller().getUndo().suspended);
    EXPECT_DOUBLE_EQ (controller().getSampleTune (1), 24.0);
    EXPECT_DOUBLE_EQ (controller().getSampleTune (0), 0.0) << "other rows stay";

    // Row 1 is at 24 from the drag above, so a return to 0 can be told from a press that does
    // nothing.
    input.mouseDown (mouseEventAt (input, { 2.0f, 2.0f }, leftButton (juce::ModifierKeys::altModifier)));
    input.mouseUp (mouseEventAt (input, { 2.0f, 2.0f }, leftButton (juce::ModifierKeys::altModifier)));
    EXPECT_DOUBLE_EQ (controller().getSampleTune (1), 0.0);
}

TEST_F (SampleRowControlsTest, TempoCellClampsTypedValues)
{
    auto cell = make<vxm::BPMCell> (2);
    auto& input = cell->getInput();
    EXPECT_EQ (input.getDisplayedText(), "145.0") << "a row without a tempo";

    struct Case
    {
        const char* typed;
        double stored;
    };
    // The range is 32 to 320. "abc" reads as 0 and is raised to the minimum; 98.5 lies inside and
    // is stored unchanged.
    for (const auto& c : { Case { "500", 320.0 }, Case { "abc", 32.0 }, Case { "98.5", 98.5 } })
    {
        input.openTextEntry();
        input.getTextEntry().setText (c.typed, false);
        input.getTextEntry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The entry handles Return in a posted message, so the tempo is not written until this has
        // run.
        runPendingMessages();
        EXPECT_DOUBLE_EQ (controller().getBpm (2), c.stored) << c.typed;
    }
}

// Selected rows that differ show "Mult."; a drag starts from the lowest of
// them and writes every selected row, which then shows their common value.
TEST_F (SampleRowControlsTest, SelectionCellsShowMultWhereRowsDifferAndWriteEverySelectedRow)
{
    // Row 1 gets the lowest tune of all but is not selected below, which shows whether the drag
    // looks for its start among the selected rows or in the whole list.
    for (const auto& [row, tune] : { std::pair { 0, 5.0 }, { 2, -3.0 }, { 4, 7.0 }, { 1, -10.0 } })
        controller().setSampleTune (row, tune);
    select ({ 0, 2, 4 });

    auto cell = make<vxm::TuneCell> (-1);
    auto& input = cell->getInput();
    input.refresh();
    EXPECT_EQ (input.getDisplayedText(), "Mult.");

    // 50 pixels up at 25 pixels per semitone.
    input.mouseDown (mouseEventAt (input, { 2.0f, 100.0f }, leftButton()));
    // Starts from -3, the lowest of 5, -3 and 7, and adds 50 / 25 = 2. All three rows receive -1;
    // their former distances are not kept.
    input.mouseDrag (mouseEventAt (input, { 2.0f, 50.0f }, leftButton(), { 2.0f, 100.0f }, true));
    input.mouseUp (mouseEventAt (input, { 2.0f, 50.0f }, leftButton()));

    for (const int row : { 0, 2, 4 })
        EXPECT_NEAR (controller().getSampleTune (row), -1.0, 1e-6) << row << ": from the lowest, -3, row 1 (-10) is not selected";
    EXPECT_DOUBLE_EQ (controller().getSampleTune (1), -10.0);
    input.refresh();
    EXPECT_EQ (input.getDisplayedText(), "-1.00");

    // With one row selected a selection cell reads and writes as for every row.
    auto tempo = make<vxm::BPMCell> (-1);
    controller().setBpm (0, 100.0);
    // Row 3 is selected but the tempo was given to row 0, and row 0's is the one expected: a
    // single selected row does not narrow what the cell reads.
    select ({ 3 });
    tempo->getInput().refresh();
    EXPECT_EQ (tempo->getInput().getDisplayedText(), "100.0");
}

} // namespace
