// The step tables on a real processor: the shared frame (sizes, row menu,
// selection clicks, drops, following the Controller), the value cells' texts,
// drags and undo of the amplitude, effect, filter and pitch lists, and pictures.

#include "engine/SampleCache.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/editors/PitchCell.h"
#include "ui/lists/ADSRCell.h"
#include "ui/lists/AmplitudeList.h"
#include "ui/lists/CutoffCell.h"
#include "ui/lists/EffectList.h"
#include "ui/lists/EnvTypeCell.h"
#include "ui/lists/FilterList.h"
#include "ui/lists/FilterTypeCell.h"
#include "ui/lists/GainCell.h"
#include "ui/lists/PanCell.h"
#include "ui/lists/PitchList.h"
#include "ui/lists/SendCell.h"
#include "ui/shell/FollowRuleDropdown.h"

#include <vector>

namespace
{
// The call is made for its side effect while the file's globals are initialised. Nothing reads the
// result, hence maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using vxm::SelectionModel;

constexpr auto amplitude = SelectionModel::amplitude;
constexpr auto effects = SelectionModel::effects;
constexpr auto filter = SelectionModel::filter;
constexpr auto pitch = SelectionModel::pitch;

// Builds the event the model's click handlers expect. They get row and column as arguments of
// their own, so the position is a fixed (2, 2) and just the modifiers and the click count vary.
// The press position equals the current one and the last flag is false, so the event reads as a
// click and not as the end of a drag.
juce::MouseEvent clickWith (juce::Component& c, int extraModifiers, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f },
                             leftButton (extraModifiers), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, { 2.0f, 2.0f }, now, clicks, false);
}

// Each maker brings the processor's own list state to a known row count, clears the selection and
// then builds the table on top of it. Tests edit through the cells or the Controller and read the
// result back from the other side.
class StepListTest : public ShellTest
{
protected:
    // Starts from whatever rows the state already holds. Passing -1 to add appends, and surplus
    // rows go from the end, so the remaining ones keep their index. Kept rows are not reset: a
    // test that loops over the UI scales meets the values it set in the round before.
    void setRows (vxm::ListStateBase& list, int count, const std::function<void (int)>& add)
    {
        while (list.getNumRows() < count)
            add (-1);
        while (list.getNumRows() > count)
            list.removeRow (list.getNumRows() - 1);
    }

    // The rows and the empty selection are in place before the list is constructed, so it starts
    // from settled state. The caller owns the list, which works on the fixture's Controller and so
    // must go before it, as a local of the test body does. The three makers below follow the same
    // order.
    std::unique_ptr<vxm::AmplitudeList> makeAmplitudeList (int rows, float scale = 1.0f)
    {
        setRows (controller().getAmplitudeListState(), rows, [this] (int i) { controller().addAmplitudeRow (i); });
        controller().clearSelection();
        auto list = std::make_unique<vxm::AmplitudeList> (&controller());
        place (*list, scale);
        return list;
    }

    std::unique_ptr<vxm::EffectList> makeEffectList (int rows, float scale = 1.0f)
    {
        setRows (controller().getEffectListState(), rows, [this] (int i) { controller().addEffectRow (i); });
        controller().clearSelection();
        auto list = std::make_unique<vxm::EffectList> (&controller());
        place (*list, scale);
        return list;
    }

    std::unique_ptr<vxm::FilterList> makeFilterList (int rows, float scale = 1.0f)
    {
        setRows (controller().getFilterListState(), rows, [this] (int i) { controller().addFilterRow (i); });
        controller().clearSelection();
        auto list = std::make_unique<vxm::FilterList> (&controller());
        place (*list, scale);
        return list;
    }

    std::unique_ptr<vxm::PitchList> makePitchList (int rows, float scale = 1.0f)
    {
        setRows (controller().getPitchListState(), rows, [this] (int i) { controller().addPitchRow (i); });
        controller().clearSelection();
        auto list = std::make_unique<vxm::PitchList> (&controller());
        place (*list, scale);
        return list;
    }

    // Gives the list 440 x 300 pixels at scale 1. With a 35 pixel header and 30 pixel rows, at
    // most (300 - 35) / 30 = 8 full rows are in view, and JUCE has cell components just for rows
    // on screen, so tests that use cellAt() need to stay below that. Running the messages lets
    // deferred updates land before a test looks at the cells.
    void place (vxm::StepList& list, float scale)
    {
        setScale (scale);
        list.setScale (scale);
        list.setBackgroundColour (layout->getColour ("ColourTableBG"));
        list.setBounds (0, 0, (int) (440 * scale), (int) (300 * scale));
        runPendingMessages();
    }

    // The column is the header's column id, which starts at 1, while the row counts from 0. The
    // result is null when there is no component at that place or when it is of another type. A
    // table refresh may swap the component, so fetch the cell again after rows have changed.
    template <typename Cell>
    Cell* cellAt (vxm::StepList& list, int column, int row)
    {
        return dynamic_cast<Cell*> (list.getTable().getCellComponent (column, row));
    }

    /** A point inside row `row` of the list, in the list's coordinates. */
    juce::Point<int> rowPoint (vxm::StepList& list, int row)
    {
        auto& table = list.getTable();
        // The row need not exist, which is how tests get a point below the last one. At scale 1,
        // row 5 gives y = 35 + 5 * 30 + 15 = 200, while three rows end at 35 + 90 = 125.
        return { 5, table.getHeaderHeight() + row * table.getRowHeight() + table.getRowHeight() / 2 };
    }

    // Plays the end of a drag without a mouse. The drag details have no room for modifiers, so
    // Shift is passed through JUCE's global currentModifiers. That is shared by the whole process
    // and has to be reset, or the next test step would still see Shift held.
    void drop (vxm::StepList& list, int sourceRow, juce::Point<int> at, bool shift)
    {
        juce::ModifierKeys::currentModifiers = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                     : juce::ModifierKeys();
        // The description is the source row's number and the source component is the table, the
        // same form that getDragSourceDescription() is checked for further down.
        const juce::DragAndDropTarget::SourceDetails details (sourceRow, &list.getTable(), at);
        ASSERT_TRUE (list.isInterestedInDragSource (details));
        list.itemDropped (details);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        runPendingMessages();
    }

    // Asks row by row, so the count has to cover the whole list; a selected row at or beyond it
    // would go unnoticed.
    std::set<int> selectedRows (SelectionModel::ListType type, int rows)
    {
        std::set<int> selected;
        for (int i = 0; i < rows; ++i)
            if (controller().isRowSelected (i, type))
                selected.insert (i);
        return selected;
    }

    vxm::ListStateBase& amplitudes() { return controller().getAmplitudeListState(); }

    // A press, one move over the whole distance and a release. Screen y grows downwards, so moving
    // up by pixelsUp subtracts it from 500, and a negative value drags down. The move event also
    // carries the press position, from which the distance dragged can be taken.
    static void dragInput (qlw::ScrubbableInput& input, float pixelsUp)
    {
        input.mouseDown (mouseEventAt (input, { 2.0f, 500.0f }, leftButton()));
        input.mouseDrag (mouseEventAt (input, { 2.0f, 500.0f - pixelsUp }, leftButton(), { 2.0f, 500.0f }, true));
        input.mouseUp (mouseEventAt (input, { 2.0f, 500.0f - pixelsUp }, leftButton()));
    }

    // Goes through the real text entry: the text is set without a change notification, and the
    // Return key is what commits it. The messages are run afterwards so that the state and the
    // cells have caught up when the caller reads them.
    static void typeInto (qlw::ScrubbableInput& input, const juce::String& text)
    {
        input.openTextEntry();
        input.getTextEntry().setText (text, false);
        input.getTextEntry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runPendingMessages();
    }
};

//==============================================================================
// The frame

TEST_F (StepListTest, HeaderRowsAndColumnsFollowTheUiScale)
{
    struct Case
    {
        float scale;
        int header, row;
    };

    // The sizes are 35 and 30 times the scale with the fraction cut off, not rounded: at 0.666 the
    // row is 19.98 and becomes 19, and at 0.5 the header is 17.5 and becomes 17.
    for (const auto& c : { Case { 0.5f, 17, 15 }, Case { 0.666f, 23, 19 }, Case { 1.0f, 35, 30 } })
    {
        auto list = makeAmplitudeList (3, c.scale);
        EXPECT_EQ (list->getTable().getHeaderHeight(), c.header) << c.scale;
        EXPECT_EQ (list->getTable().getRowHeight(), c.row) << c.scale;

        auto& header = list->getTable().getHeader();
        EXPECT_EQ (header.getColumnWidth (1), (int) (40 * c.scale));
        EXPECT_EQ (header.getColumnWidth (4), (int) (60 * c.scale));
        EXPECT_EQ (header.getColumnWidth (5), (int) (190 * c.scale));
    }
}

TEST_F (StepListTest, RowMenuOffersRemoveOnlyOverARowAndEnablesItWithTwoRows)
{
    auto list = makeAmplitudeList (1);
    // Row -1 stands for the empty area below the rows, so there is nothing to remove and the entry
    // is left out altogether.
    const auto below = list->buildRowMenu (-1);
    EXPECT_EQ (menuTexts (below), (juce::StringArray { "Add row", "Colours>" }));
    EXPECT_TRUE (everyItemCanBeChosen (below));

    const auto onOnlyRow = list->buildRowMenu (0);
    EXPECT_EQ (menuTexts (onOnlyRow), (juce::StringArray { "Add row", "Remove row", "Colours>" }));
    // With a single row the entry is still listed but greyed out, so the menu cannot empty the
    // list.
    EXPECT_FALSE (findMenuItem (onOnlyRow, vxm::StepList::removeRowId)->isEnabled);

    // A second row is what enables the entry. The menu is built anew because the one from before
    // describes the list as it was then.
    controller().addAmplitudeRow (-1);
    EXPECT_TRUE (findMenuItem (list->buildRowMenu (0), vxm::StepList::removeRowId)->isEnabled);

    const juce::StringArray colours { "Default", "Red", "Orange", "Yellow", "Green", "Blue", "Indigo", "Violet", "White" };
    for (int i = 0; i < colours.size(); ++i)
    {
        // A colour's menu id is 200 plus its index, and that index is also the number stored in
        // the row: Red is 201 and stores 1, Blue is 205 and stores 5. Reordering the names would
        // therefore change what saved numbers mean.
        const auto* item = findMenuItem (below, 200 + i);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->text, colours[i]);
        EXPECT_FALSE (item->isTicked);
    }
}

TEST_F (StepListTest, ARightClickAnywhereOnTheTableOpensTheRowMenu)
{
    // A popup menu opens a real window, which needs a display; on a machine without one the test
    // is skipped instead of failing.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    auto list = makeAmplitudeList (3);
    // The list gets a window of its own here, since the menu is going to be opened for real and
    // not just built.
    list->addToDesktop (0);
    list->setVisible (true);
    auto& table = list->getTable();

    list->mouseUp (mouseEventAt (table, rowPoint (*list, 1).toFloat(), rightButton()));
    // The menu may appear some time after the release, so the test polls for it instead of
    // counting at once.
    EXPECT_TRUE (waitFor ([] { return countOpenMenus() == 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the dismissed menu's window go away; otherwise it could still be counted after the left
    // click below.
    runPendingMessages();

    list->mouseUp (mouseEventAt (table, rowPoint (*list, 1).toFloat(), leftButton()));
    runPendingMessages();
    EXPECT_EQ (countOpenMenus(), 0) << "a left release opens nothing";
    list->removeFromDesktop();
}

TEST_F (StepListTest, AddRowInsertsAtTheRowUnderThePointerOrAppends)
{
    auto list = makeAmplitudeList (4);
    // Rows are compared by id and not by index, because the id stays with a row while inserts and
    // removals shift its position.
    const int oldSecond = amplitudes().getRowId (2);

    // Inserting at 2 turns the ids a, b, c, d into a, b, new, c, d, so c is found at index 3.
    list->handleRowMenuResult (vxm::StepList::addRowId, 2);
    ASSERT_EQ (amplitudes().getNumRows(), 5);
    EXPECT_EQ (amplitudes().getRowId (3), oldSecond) << "the old row 2 moves down";
    EXPECT_NE (amplitudes().getRowId (2), oldSecond);

    const int last = amplitudes().getRowId (4);
    // Row -1 appends, so the row that was last keeps index 4 and the new one gets index 5.
    list->handleRowMenuResult (vxm::StepList::addRowId, -1);
    EXPECT_EQ (amplitudes().getNumRows(), 6);
    EXPECT_EQ (amplitudes().getRowId (4), last);

    list->handleRowMenuResult (vxm::StepList::removeRowId, 0);
    EXPECT_EQ (amplitudes().getNumRows(), 5);
    // Zero is what JUCE reports for a menu that was closed without a choice.
    list->handleRowMenuResult (0, 1);
    EXPECT_EQ (amplitudes().getNumRows(), 5) << "a dismissed menu changes nothing";
}

TEST_F (StepListTest, AColourGoesToTheSelectedRowsWhenSeveralAreSelected)
{
    auto list = makeAmplitudeList (5);
    // Reads the stored property directly from the row's tree. A row without one counts as 0, the
    // Default colour.
    const auto colourOf = [this] (int row) { return (int) amplitudes().getState().getChild (row).getProperty ("colour", 0); };

    // The third argument decides whether the selection is replaced (true) or added to (false), so
    // after both calls rows 0 and 1 are selected together.
    controller().selectRow (0, amplitude, true);
    controller().selectRow (1, amplitude, false);
    list->handleRowMenuResult (201, 3); // "Red" on row 3
    // With two rows selected the colour goes to them, even though the menu was opened on row 3,
    // which keeps its own.
    EXPECT_EQ (colourOf (0), 1);
    EXPECT_EQ (colourOf (1), 1);
    EXPECT_EQ (colourOf (3), 0);

    // This replaces the pair by a single selected row. One selected row does not attract the
    // colour: it goes to row 2 under the pointer, and row 4 stays as it was.
    controller().selectRow (4, amplitude, true);
    list->handleRowMenuResult (205, 2); // "Blue" on row 2, one row selected elsewhere
    EXPECT_EQ (colourOf (2), 5);
    EXPECT_EQ (colourOf (4), 0);

    // Neither rule yields a target here: there is no row under the pointer and the selection is
    // not a group. Green, number 4, must therefore turn up nowhere.
    list->handleRowMenuResult (204, -1); // the empty area with one selected
    for (int row = 0; row < 5; ++row)
        EXPECT_NE (colourOf (row), 4);
}

TEST_F (StepListTest, ClicksSelectAloneTogglesWithCtrlAndRangesWithShift)
{
    auto list = makeAmplitudeList (7);
    auto& model = list->getModel();

    // A Shift click needs an earlier click to range from. Without one it selects nothing, not even
    // the clicked row.
    model.cellClicked (3, 1, clickWith (*list, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (selectedRows (amplitude, 7).empty()) << "no anchor yet";

    // The plain click makes row 5 the anchor. Row 0 is then added through the Controller, which
    // leaves the anchor alone, so the Shift click on row 2 adds 2 to 5 and keeps row 0.
    model.cellClicked (5, 1, clickWith (*list, 0));
    controller().selectRow (0, amplitude, false);
    model.cellClicked (2, 1, clickWith (*list, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selectedRows (amplitude, 7), (std::set<int> { 0, 2, 3, 4, 5 }));

    // JUCE's commandModifier is Ctrl except on Apple systems, where it is Cmd. Row 3 is already
    // selected, so the click takes it out and leaves the others.
    model.cellClicked (3, 1, clickWith (*list, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (selectedRows (amplitude, 7), (std::set<int> { 0, 2, 4, 5 }));

    // A plain click drops the whole group and selects the clicked row alone.
    model.cellClicked (6, 1, clickWith (*list, 0));
    EXPECT_EQ (selectedRows (amplitude, 7), (std::set<int> { 6 }));
    EXPECT_TRUE (controller().isEditingAmplitude()) << "a plain click opens the amplitude editor";
}

TEST_F (StepListTest, AnActivePreviewStepFollowsAPlainClick)
{
    auto list = makeAmplitudeList (4);
    // A preview step of -1 means that none is active. A click selects the row but must not start a
    // preview by itself.
    list->getModel().cellClicked (2, 1, clickWith (*list, 0));
    EXPECT_EQ (controller().getAmplitudePreviewStep(), -1) << "an unset preview stays unset";

    controller().setAmplitudePreviewStep (0);
    list->getModel().cellClicked (3, 1, clickWith (*list, 0));
    EXPECT_EQ (controller().getAmplitudePreviewStep(), 3);
}

TEST_F (StepListTest, DoubleClicksOpenTheEditorOrAppendARow)
{
    auto list = makeAmplitudeList (3);
    // One handler receives single and double clicks on the empty area, so the click count in the
    // event is what decides whether a row is appended.
    list->getModel().backgroundClicked (clickWith (*list, 0, 1));
    EXPECT_EQ (amplitudes().getNumRows(), 3);
    list->getModel().backgroundClicked (clickWith (*list, 0, 2));
    EXPECT_EQ (amplitudes().getNumRows(), 4);

    list->getModel().cellDoubleClicked (1, 1, clickWith (*list, 0, 2));
    EXPECT_TRUE (controller().isEditingAmplitude());
    EXPECT_TRUE (controller().isRowSelected (1, amplitude));
}

TEST_F (StepListTest, DroppingBelowTheRowsMovesOrWithShiftAppendsACopy)
{
    auto list = makeAmplitudeList (3);
    const int first = amplitudes().getRowId (0);
    // Row 5 of a three-row list is a point well below the last row, where a drop means the end of
    // the list.
    const auto below = rowPoint (*list, 5);

    // Taking row 0 out moves the others up to 0 and 1, so the dropped row lands at 2. The
    // selection goes with it.
    drop (*list, 0, below, false);
    ASSERT_EQ (amplitudes().getNumRows(), 3);
    EXPECT_EQ (amplitudes().getRowId (2), first);
    EXPECT_EQ (selectedRows (amplitude, 3), (std::set<int> { 2 }));

    // With Shift the source stays where it is and a copy is added at index 3, which becomes the
    // selected row.
    drop (*list, 0, below, true);
    ASSERT_EQ (amplitudes().getNumRows(), 4);
    EXPECT_EQ (selectedRows (amplitude, 4), (std::set<int> { 3 }));
    EXPECT_NE (amplitudes().getRowId (3), amplitudes().getRowId (0)) << "the copy has an id of its own";

    // The point is the middle of row 1, and a drop there makes the dragged row the new row 1.
    drop (*list, 3, rowPoint (*list, 1), false);
    EXPECT_EQ (selectedRows (amplitude, 4), (std::set<int> { 1 }));
}

TEST_F (StepListTest, ALoneRowIsDraggedOnlyAsACopyAndOnlyFromItsOwnTable)
{
    auto list = makeAmplitudeList (1);
    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    // JUCE starts no drag when the description is void. A lone row has nowhere to move to, so a
    // plain drag is refused at this point and not at the drop.
    EXPECT_TRUE (list->getModel().getDragSourceDescription (rows).isVoid());

    // Shift asks for a copy, which makes sense for a single row too. The description is then the
    // row number, 0, and not void.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_EQ ((int) list->getModel().getDragSourceDescription (rows), 0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    auto other = makeEffectList (2);
    // A drag from the effect table carries the same kind of row number, so the source component is
    // the part that tells the two tables apart.
    const juce::DragAndDropTarget::SourceDetails fromOther (0, &other->getTable(), { 5, 5 });
    EXPECT_FALSE (list->isInterestedInDragSource (fromOther));
}

// After a remove above the selected row, a duplicate or a move, the Controller
// shifts its selection; the table's cells must then show the rows they now sit on.
TEST_F (StepListTest, CellsFollowTheRowsAfterTheyShift)
{
    auto list = makeAmplitudeList (4);
    // Each gain is minus its row number, so the text in a cell tells which row it came from,
    // wherever that row has moved to.
    for (int row = 0; row < 4; ++row)
        controller().setGain (row, 2, -(double) row);

    controller().selectRow (2, amplitude, true);
    // Removing row 0 leaves the gains -1, -2, -3. The selected row moves from index 2 to 1, and
    // the cell at index 1 must now read -2.0dB.
    list->handleRowMenuResult (vxm::StepList::removeRowId, 0);
    runPendingMessages();

    EXPECT_EQ (selectedRows (amplitude, 3), (std::set<int> { 1 }));
    auto* gain = cellAt<vxm::GainCell> (*list, 2, 1);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getInput().getDisplayedText(), "-2.0dB");

    // Doubling the first row gives -1, -1, -2, -3, so the selected row moves on from 1 to 2. The
    // cells are fetched again because the table has been refreshed in between.
    amplitudes().duplicateRow (0, 0);
    runPendingMessages();
    EXPECT_EQ (selectedRows (amplitude, 4), (std::set<int> { 2 }));
    EXPECT_EQ (cellAt<vxm::GainCell> (*list, 2, 2)->getInput().getDisplayedText(), "-2.0dB");
    EXPECT_EQ (cellAt<vxm::GainCell> (*list, 2, 3)->getInput().getDisplayedText(), "-3.0dB");
}

TEST_F (StepListTest, TheHeaderIsTintedWhileItsListHoldsTheSelection)
{
    auto list = makeAmplitudeList (3);
    auto& header = list->getTable().getHeader();
    const auto tint = layout->getColour ("ColourSelectedTable");
    // Paints the header into an image and reads one pixel near its top left corner, so what counts
    // is the colour really drawn and not a flag in the list.
    const auto probe = [&header] { return paintComponent (header).getPixelAt (3, 3); };

    const auto plain = probe();
    controller().selectRow (1, amplitude, true);
    const auto tinted = probe();
    EXPECT_NE (tinted, plain);
    // Two steps of tolerance absorb the rounding of image pixels, which JUCE stores multiplied by
    // their alpha. The alpha is compared as well because the probe has no background behind the
    // header.
    EXPECT_NEAR (tinted.getRed(), tint.getRed(), 2);
    EXPECT_NEAR (tinted.getAlpha(), tint.getAlpha(), 2);
    // Selecting in the effect list takes the selection away from the amplitude list, and the
    // header must go back to exactly the pixel it had at first.
    controller().selectRow (0, effects, true);
    EXPECT_EQ (probe(), plain) << "the selection moved to another list";
}

TEST_F (StepListTest, HoverIgnoresTheHeader)
{
    auto list = makeAmplitudeList (3);
    auto& table = list->getTable();
    list->mouseMove (mouseEventAt (table, rowPoint (*list, 1).toFloat(), juce::ModifierKeys()));
    EXPECT_EQ (list->getModel().getHoverRow(), 1);

    // The event's component is the header, so its y of 5 is no position among the rows. The hover
    // row has to stay at 1 instead of being worked out from it.
    list->mouseMove (mouseEventAt (table.getHeader(), { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (list->getModel().getHoverRow(), 1);

    // Leaving the table is what clears the hover row, back to -1.
    list->mouseExit (mouseEventAt (table, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_EQ (list->getModel().getHoverRow(), -1);
}

TEST_F (StepListTest, RowColoursBrightenByTheStatedRule)
{
    const auto base = juce::Colour (100, 50, 0);
    const auto lighter = vxm::StepListModel::brightenRow (base, 0.1f);
    // Each channel's distance to 255 is divided by 1 plus the amount and the result is cut to a
    // whole number. For red, 155 / 1.1 = 140.9 and 255 - 140.9 gives 114; green becomes 68 and
    // blue 23.
    EXPECT_EQ (lighter.getRed(), (int) (255 - 155 / 1.1f));
    EXPECT_EQ (lighter.getGreen(), (int) (255 - 205 / 1.1f));
    EXPECT_EQ (lighter.getBlue(), (int) (255 - 255 / 1.1f));
}

//==============================================================================
// Amplitude cells

TEST_F (StepListTest, PanTextsBothWays)
{
    // The letter follows the sign and the C is kept for exactly 0, so 0.004 reads 0R. The numbers
    // fit rounding to one decimal and then dropping it: 25.5 becomes 25, while 99.96 becomes 100.0
    // and so 100.
    for (const auto& [pan, text] : std::vector<std::pair<float, juce::String>> {
             { 0.0f, "C" }, { 0.5f, "50R" }, { -0.255f, "25L" }, { 0.004f, "0R" }, { 0.9996f, "100R" } })
        EXPECT_EQ (vxm::PanCell::textFromPan (pan), text) << pan;

    // The letter gives the direction, in either case and with spaces around it. A number without
    // one has no side and counts as centre, as does text that cannot be read.
    for (const auto& [typed, pan] : std::vector<std::pair<juce::String, float>> {
             { "50R", 0.5f }, { "30l", -0.3f }, { " c ", 0.0f }, { "50", 0.0f }, { "abc", 0.0f } })
        EXPECT_FLOAT_EQ (vxm::PanCell::panFromText (typed), pan) << typed;
}

TEST_F (StepListTest, GainTextsBothWays)
{
    // One decimal and a sign in front, also for zero. A value that rounds to zero must not show as
    // -0.0dB, which is why -0.04 and negative zero both read +0.0dB.
    for (const auto& [gain, text] : std::vector<std::pair<float, juce::String>> {
             { 0.0f, "+0.0dB" }, { 6.0f, "+6.0dB" }, { -6.04f, "-6.0dB" }, { -0.0f, "+0.0dB" }, { -0.04f, "+0.0dB" } })
        EXPECT_EQ (vxm::GainCell::textFromGain (gain), text);

    // The unit and the space before it are ignored when reading, and text without a number counts
    // as 0 dB.
    for (const auto& [typed, gain] : std::vector<std::pair<juce::String, float>> {
             { "+3.5dB", 3.5f }, { "-6 dB", -6.0f }, { "loud", 0.0f } })
        EXPECT_FLOAT_EQ (vxm::GainCell::gainFromText (typed), gain) << typed;
}

TEST_F (StepListTest, ANewRowShowsItsDefaults)
{
    auto list = makeAmplitudeList (2);
    // The new row is appended as row 2, and the messages must run before the table has cells for
    // it.
    controller().addAmplitudeRow (-1);
    runPendingMessages();

    EXPECT_EQ (cellAt<vxm::GainCell> (*list, 2, 2)->getInput().getDisplayedText(), "+0.0dB");
    EXPECT_EQ (cellAt<vxm::PanCell> (*list, 3, 2)->getInput().getDisplayedText(), "C");
    EXPECT_EQ (cellAt<vxm::EnvTypeCell> (*list, 4, 2)->getText(), "Fixed");
    EXPECT_NE (cellAt<vxm::FollowRuleDropdown> (*list, 5, 2), nullptr);
}

TEST_F (StepListTest, DraggingGainAndPanCellsWritesTheirRowWithinRange)
{
    auto list = makeAmplitudeList (3);
    controller().selectRow (0, amplitude, true); // the cells act on their own row, not the selection

    const auto dragInput = [] (qlw::ScrubbableInput& input, float pixelsUp)
    {
        input.mouseDown (mouseEventAt (input, { 2.0f, 500.0f }, leftButton()));
        input.mouseDrag (mouseEventAt (input, { 2.0f, 500.0f - pixelsUp }, leftButton(), { 2.0f, 500.0f }, true));
        input.mouseUp (mouseEventAt (input, { 2.0f, 500.0f - pixelsUp }, leftButton()));
    };

    // The gain moves 1 dB per 25 pixels. 25 pixels give 1.0; 400 more would give 17 and stop at 6;
    // 2000 down would give -74 and stop at -24. Each drag starts from the value the last one left.
    auto& gain = cellAt<vxm::GainCell> (*list, 2, 1)->getInput();
    dragInput (gain, 25.0f);
    EXPECT_DOUBLE_EQ (controller().getGain (1, 2), 1.0);
    dragInput (gain, 400.0f);
    EXPECT_DOUBLE_EQ (controller().getGain (1, 2), 6.0);
    dragInput (gain, -2000.0f);
    EXPECT_DOUBLE_EQ (controller().getGain (1, 2), -24.0);
    // Row 0 is the selected one and must still be at 0, since the drags were made in row 1.
    EXPECT_DOUBLE_EQ (controller().getGain (0, 2), 0.0);

    auto& pan = cellAt<vxm::PanCell> (*list, 3, 2)->getInput();
    // The pan covers one side in 150 pixels, so 150 up from the centre is fully right. After the
    // reset to 0, 75 pixels down give -75 / 150 = -0.5, shown as 50L.
    dragInput (pan, 150.0f);
    EXPECT_EQ (pan.getDisplayedText(), "100R");
    controller().setPan (2, 0.0);
    dragInput (pan, -75.0f);
    EXPECT_EQ (pan.getDisplayedText(), "50L");

    // Alt is held for the press alone and the pointer does not move, so this is an Alt-click,
    // which puts the cell back to its default.
    pan.mouseDown (mouseEventAt (pan, { 2.0f, 2.0f }, leftButton (juce::ModifierKeys::altModifier)));
    pan.mouseUp (mouseEventAt (pan, { 2.0f, 2.0f }, leftButton()));
    EXPECT_EQ (pan.getDisplayedText(), "C");
}

TEST_F (StepListTest, UndoIsSuspendedOnlyDuringADragAndTheDragIsOneStep)
{
    auto list = makeAmplitudeList (2);
    // Records the state before the drag; without it there would be nothing to step back to.
    takeUndoSnapshot();
    auto& undo = controller().getUndo();
    auto& gain = cellAt<vxm::GainCell> (*list, 2, 0)->getInput();

    gain.mouseDown (mouseEventAt (gain, { 2.0f, 100.0f }, leftButton()));
    EXPECT_TRUE (undo.suspended.load());
    // Ten moves take the pointer from y = 95 to y = 50. Each event carries the press at y = 100,
    // so the last one stands for 50 pixels in all, which at 25 pixels per dB is 2 dB.
    for (float y = 95.0f; y >= 50.0f; y -= 5.0f)
    {
        gain.mouseDrag (mouseEventAt (gain, { 2.0f, y }, leftButton(), { 2.0f, 100.0f }, true));
        takeUndoSnapshot(); // the timer ticking mid-drag
    }
    gain.mouseUp (mouseEventAt (gain, { 2.0f, 50.0f }, leftButton()));
    EXPECT_FALSE (undo.suspended.load());
    EXPECT_NEAR (controller().getGain (0, 2), 2.0, 1.0e-5);

    // This is the first snapshot taken after the suspension ended, so it holds the finished drag.
    // Had the ones in the loop been recorded too, a single undo would land on 45 / 25 = 1.8 dB and
    // not on 0.
    takeUndoSnapshot();
    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    runPendingMessages();
    EXPECT_DOUBLE_EQ (controller().getGain (0, 2), 0.0) << "one step back undoes the whole drag";
}

TEST_F (StepListTest, TheEnvelopeCellOffersFixedAndFree)
{
    auto list = makeAmplitudeList (2);
    auto* cell = cellAt<vxm::EnvTypeCell> (*list, 4, 1);
    ASSERT_NE (cell, nullptr);
    // The menu spells the choices out, while the cell itself shows the short forms Fixed and Free.
    EXPECT_EQ (menuTexts (cell->buildMenu()), (juce::StringArray { "Fixed length", "Free time" }));

    // The choice is handed over by its menu id, without opening a menu. It must change row 1,
    // where the cell sits, and leave row 0 at a fixed length.
    cell->handleMenuResult (vxm::EnvTypeCell::freeTimeId);
    runPendingMessages();
    EXPECT_FALSE (controller().getAmplitudeFixedLength (1));
    EXPECT_EQ (cellAt<vxm::EnvTypeCell> (*list, 4, 1)->getText(), "Free");
    EXPECT_TRUE (controller().getAmplitudeFixedLength (0));
}

// A play head the test moves by hand. getPosition() hands out a copy of info, so whatever is set
// there before a block is what the processor sees during it.
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** The processor playing one noise sample on a running host transport, so an
    edit made in a table can be measured in what the instrument puts out. */
class RenderedNoteTest : public StepListTest
{
protected:
    // Loads the sample through the Controller and waits for the cache, which is still busy after
    // addSamples() returns. The shared pointer reaches the same cache that the rest of the process
    // uses. The transport is set to playing at 120 bpm before the processor first sees the play
    // head.
    void loadNoiseAndPlay()
    {
        const auto file = folder.file ("noise.wav");
        ASSERT_TRUE (writeSampleFile (file, SampleFormat::wav16, makeNoise (1, 96000), 48000.0));
        controller().addSamples ({ file });
        juce::SharedResourcePointer<vxm::SampleCache> cache;
        ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }));

        processor->prepareToPlay (48000.0, blockSize);
        playHead.info.setIsPlaying (true);
        playHead.info.setBpm (120.0);
        processor->setPlayHead (&playHead);
    }

    void TearDown() override
    {
        // The play head is a member of this class and is destroyed before the processor in the
        // base fixture, so the processor has to let go of it first.
        processor->setPlayHead (nullptr);
        processor->releaseResources();
    }

    /** The summed RMS of one held note after its onset; the note then rings out. */
    double levelOfANote()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // The note starts at the first sample of the first block. render() empties the buffer
        // afterwards, so the later blocks do not start it again.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        double sum = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            render (buffer, midi);
            // At 48 kHz a block of 256 samples lasts 5.3 ms. The first two, about 11 ms, hold the
            // onset and are left out; the other six are added up. The sum has no unit, so compare
            // it only with another result of this method.
            if (block >= 2)
                sum += buffer.getRMSLevel (0, 0, blockSize);
        }

        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        // 200 blocks are a little over one second. Without them the tail of this note would be
        // mixed into the next measurement.
        for (int block = 0; block < 200; ++block) // let it ring out
            render (buffer, midi);
        return sum;
    }

    static constexpr int blockSize = 256;

private:
    // Renders one block with the transport at the current position and then moves on, so the
    // processor sees time run without gaps, also from one note to the next. The MIDI buffer is
    // emptied after the block because the caller uses it again.
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        playHead.info.setTimeInSamples (position);
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();
        position += blockSize;
    }

    // Kept as a member so that it lasts for the whole test and not just for loadNoiseAndPlay().
    ScratchFolder folder;
    PlayingHead playHead;
    juce::int64 position = 0;
};

// A gain dragged in the table is heard: the same note, rendered through the
// processor before and after a 6 dB cut, comes out at half the level.
TEST_F (RenderedNoteTest, AGainEditIsHeardInTheProcessorsOutput)
{
    loadNoiseAndPlay();
    auto list = makeAmplitudeList (1);

    // Measured before the edit, with the same note and through the same code, so the ratio further
    // down shows the effect of the gain alone.
    const double before = levelOfANote();
    ASSERT_GT (before, 0.0);

    auto& gain = cellAt<vxm::GainCell> (*list, 2, 0)->getInput();
    gain.mouseDown (mouseEventAt (gain, { 2.0f, 100.0f }, leftButton()));
    // 150 pixels down at 25 pixels per dB are the 6 dB cut.
    gain.mouseDrag (mouseEventAt (gain, { 2.0f, 250.0f }, leftButton(), { 2.0f, 100.0f }, true));
    gain.mouseUp (mouseEventAt (gain, { 2.0f, 250.0f }, leftButton()));
    ASSERT_NEAR (controller().getGain (0, 2), -6.0, 1.0e-5);
    runPendingMessages(); // the list state's broadcast reaches the engine

    const double after = levelOfANote();
    // A cut of 6 dB is a factor of 10^(-0.3), about 0.501, with 0.05 allowed either way.
    EXPECT_NEAR (after / before, std::pow (10.0, -6.0 / 20.0), 0.05);
}

// A low pass chosen in the type cell and a cutoff dragged down in its neighbour
// darken white noise: far less of it comes through at 20 Hz than wide open.
TEST_F (RenderedNoteTest, AFilterChosenAndSweptInTheTableIsHeard)
{
    loadNoiseAndPlay();
    auto list = makeFilterList (1);
    // With an envelope amount of 0 the cutoff stays at the value in the cell for the whole note
    // and the measurement does not depend on the envelope.
    controller().setFilterEnvAmount (0, 0.0);
    cellAt<vxm::FilterTypeCell> (*list, 3, 0)->handleMenuResult (vxm::FilterTypeCell::lowPassId);
    auto& cutoff = cellAt<vxm::CutoffCell> (*list, 2, 0)->getInput();
    // 140 is the top of the stored scale, shown as 22.0kHz, so the low pass starts out wide open.
    typeInto (cutoff, "140");
    runPendingMessages();
    ASSERT_EQ (controller().getFilterType (0), 1);

    const double open = levelOfANote();
    ASSERT_GT (open, 0.0);

    // The cutoff moves one unit per 25 pixels, so 25 * 140 = 3500 pixels down cross the whole
    // scale from 140 to 0.
    dragInput (cutoff, -25.0f * 140.0f);
    ASSERT_DOUBLE_EQ (controller().getFilterCutoff (0), 0.0);
    EXPECT_EQ (cutoff.getDisplayedText(), "20.1Hz");
    runPendingMessages();

    // A reused voice keeps its filter's state, so the first note still glides
    // down from the open cutoff; the next plays the new one throughout.
    levelOfANote();
    const double closed = levelOfANote();
    // One fifth of the open level is a loose bound, about 14 dB down. It tells a working low pass
    // from none without tying the test to an exact filter slope.
    EXPECT_LT (closed, open * 0.2);
}

//==============================================================================
// Effect cells

TEST_F (StepListTest, SendTextsRoundToWholePercent)
{
    // The expected texts fit rounding to one decimal and then dropping it: 12.96 becomes 13.0 and
    // 12.34 becomes 12.3. There is no upper limit in the text, so 250 is shown as it is.
    for (const auto& [percent, text] : std::vector<std::pair<float, juce::String>> {
             { 37.0f, "37%" }, { 12.34f, "12%" }, { 12.96f, "13%" }, { 99.96f, "100%" }, { 0.04f, "0%" }, { 250.0f, "250%" } })
        EXPECT_EQ (vxm::SendCell::textFromPercent (percent), text) << percent;
}

TEST_F (StepListTest, SendCellsWriteTheirOwnSendClampedToPercent)
{
    auto list = makeEffectList (3);
    auto* delay = cellAt<vxm::DelayCell> (*list, 2, 1);
    auto* reverb = cellAt<vxm::ReverbCell> (*list, 3, 1);
    auto* plate = cellAt<vxm::PlateCell> (*list, 4, 1);
    ASSERT_TRUE (delay != nullptr && reverb != nullptr && plate != nullptr);
    EXPECT_EQ (delay->getInput().getDisplayedText(), "0%");

    // One typed entry: the cell that gets it, the text, the value the row must hold afterwards,
    // and a function that reads that value live from the Controller.
    struct Case
    {
        vxm::SendCell* cell;
        juce::String typed;
        double stored;
        std::function<double()> read;
    };

    // The entries run in this order on the same row. The delay is first limited from 150 to 100,
    // so the later abc shows that unreadable text really writes 0. The plate ends at 12.96, stored
    // with its decimals although the cell shows 13%.
    for (const auto& c : { Case { delay, "150", 100.0, [this] { return controller().getDelaySend (1); } },
                           Case { reverb, "-3", 0.0, [this] { return controller().getReverbSend (1); } },
                           Case { plate, "55%", 55.0, [this] { return controller().getPlateSend (1); } },
                           Case { delay, "abc", 0.0, [this] { return controller().getDelaySend (1); } },
                           Case { plate, "12.96", 12.96, [this] { return controller().getPlateSend (1); } } })
    {
        auto& input = c.cell->getInput();
        input.openTextEntry();
        input.getTextEntry().setText (c.typed, false);
        input.getTextEntry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runPendingMessages();
        EXPECT_NEAR (c.read(), c.stored, 1.0e-4) << c.typed;
    }
    EXPECT_EQ (plate->getInput().getDisplayedText(), "13%");
    EXPECT_DOUBLE_EQ (controller().getPlateSend (0), 0.0) << "other rows untouched";

    // The limit of 100 belongs to typing in the cell. A value set through the Controller gets past
    // it, and the cell shows what is stored.
    controller().setReverbSend (2, 250.0);
    EXPECT_EQ (cellAt<vxm::ReverbCell> (*list, 3, 2)->getInput().getDisplayedText(), "250%") << "shown as stored";

    controller().setDelaySend (0, 10.0);
    auto& drag = cellAt<vxm::DelayCell> (*list, 2, 0)->getInput();
    drag.mouseDown (mouseEventAt (drag, { 2.0f, 100.0f }, leftButton()));
    EXPECT_TRUE (controller().getUndo().suspended.load());
    // Sends move one percent per 20 pixels, so 40 pixels up add 2 to the 10 set before.
    drag.mouseDrag (mouseEventAt (drag, { 2.0f, 60.0f }, leftButton(), { 2.0f, 100.0f }, true));
    drag.mouseUp (mouseEventAt (drag, { 2.0f, 60.0f }, leftButton()));
    EXPECT_FALSE (controller().getUndo().suspended.load());
    EXPECT_DOUBLE_EQ (controller().getDelaySend (0), 12.0);
}

TEST_F (StepListTest, EffectRowsSelectWithoutAnEditorAndKeepWhiteNumbers)
{
    auto list = makeEffectList (3);
    // The effect list has no step editor, so a double click on its own does nothing, not even
    // select the row. The plain click below does the selecting.
    list->getModel().cellDoubleClicked (1, 1, clickWith (*list, 0, 2));
    EXPECT_FALSE (controller().isRowSelected (1, effects));

    list->getModel().cellClicked (1, 1, clickWith (*list, 0));
    EXPECT_TRUE (controller().isRowSelected (1, effects));
    EXPECT_FALSE (controller().isEditingAmplitude());
    EXPECT_EQ (list->getStepNumberColour (1), layout->getColour ("ColourWhite"));

    list->handleRowMenuResult (vxm::StepList::addRowId, -1);
    EXPECT_EQ (controller().getEffectListState().getNumRows(), 4);
}

//==============================================================================
// Filter and pitch lists

TEST_F (StepListTest, FilterAndPitchColumnsFollowTheUiScale)
{
    // The expected columns by id, title and width. Tests fetch cells by these ids, so moving a
    // column means changing the ids passed to cellAt() as well.
    struct Column
    {
        int id;
        const char* title;
        int width; // at scale 1
    };
    const std::vector<Column> filterColumns { { 1, "#", 40 }, { 2, "Cutoff", 70 }, { 3, "Type", 70 }, { 4, "Env.", 60 }, { 5, "Follow rule", 190 } };
    const std::vector<Column> pitchColumns { { 1, "#", 40 }, { 2, "Pitch", 70 }, { 3, "Env.", 60 }, { 4, "Follow rule", 190 } };

    for (const float scale : uiScales)
    {
        auto filterList = makeFilterList (2, scale);
        auto pitchList = makePitchList (2, scale);

        // Pointers to the common base class let one loop check both tables against their own
        // column set.
        for (const auto& [list, columns] : { std::pair<vxm::StepList*, const std::vector<Column>*> { filterList.get(), &filterColumns },
                                             std::pair<vxm::StepList*, const std::vector<Column>*> { pitchList.get(), &pitchColumns } })
        {
            auto& header = list->getTable().getHeader();
            ASSERT_EQ (header.getNumColumns (true), (int) columns->size());
            for (const auto& column : *columns)
            {
                EXPECT_EQ (header.getColumnName (column.id), column.title) << scale;
                // The scaled width is cut to whole pixels, so a width of 70 at a scale of 0.666 is
                // 46.62 and becomes 46.
                EXPECT_EQ (header.getColumnWidth (column.id), (int) ((float) column.width * scale)) << column.title << " " << scale;
            }
            EXPECT_EQ (list->getTable().getRowHeight(), (int) (30 * scale));
        }
    }
}

TEST_F (StepListTest, CutoffTextsAreHertzAndTypedNumbersAreTheStoredScale)
{
    // The texts fit a frequency of e^(3 + cutoff / 20) Hz: 70 gives e^6.5 = 665.1. The unit
    // changes at 1000 Hz, between 78 with 992.3Hz and 79 with about 1043 Hz, which is shown as
    // 1.0kHz.
    for (const auto& [cutoff, text] : std::vector<std::pair<float, juce::String>> {
             { 0.0f, "20.1Hz" }, { 70.0f, "665.1Hz" }, { 78.0f, "992.3Hz" }, { 79.0f, "1.0kHz" }, { 140.0f, "22.0kHz" } })
        EXPECT_EQ (vxm::CutoffCell::textFromCutoff (cutoff), text) << cutoff;

    // What is typed is read on the stored scale from 0 to 140 and not as a frequency, so 1.5kHz
    // means 1.5. A minus sign is dropped, and text without a number gives 0.
    for (const auto& [typed, cutoff] : std::vector<std::pair<juce::String, float>> {
             { "78", 78.0f }, { "1.5kHz", 1.5f }, { "-40", 40.0f }, { "cutoff", 0.0f } })
        EXPECT_FLOAT_EQ (vxm::CutoffCell::cutoffFromText (typed), cutoff) << typed;
}

TEST_F (StepListTest, EnvelopeAmountTextsAreWholePercent)
{
    // Amounts are stored from -1 to 1 and shown times 100. The texts fit rounding to one decimal
    // and then dropping it: 12.7 becomes 12, but 12.96 becomes 13.0 and so 13.
    for (const auto& [amount, text] : std::vector<std::pair<float, juce::String>> {
             { 0.0f, "0%" }, { 0.5f, "50%" }, { -1.0f, "-100%" }, { 0.127f, "12%" }, { 0.1296f, "13%" } })
        EXPECT_EQ (vxm::ADSRCell::textFromAmount (amount), text) << amount;

    // The percent sign is optional, and the number is divided by 100 either way.
    for (const auto& [typed, amount] : std::vector<std::pair<juce::String, float>> {
             { "50", 0.5f }, { "50%", 0.5f }, { "-25%", -0.25f }, { "none", 0.0f } })
        EXPECT_FLOAT_EQ (vxm::ADSRCell::amountFromText (typed), amount) << typed;
}

TEST_F (StepListTest, NewFilterAndPitchRowsShowTheirDefaults)
{
    auto filterList = makeFilterList (1);
    auto pitchList = makePitchList (1);
    controller().addFilterRow (-1);
    controller().addPitchRow (-1);
    runPendingMessages();

    // The default cutoff is 70 on the stored scale, which reads 665.1Hz.
    EXPECT_EQ (cellAt<vxm::CutoffCell> (*filterList, 2, 1)->getInput().getDisplayedText(), "665.1Hz");
    EXPECT_EQ (cellAt<vxm::FilterTypeCell> (*filterList, 3, 1)->getText(), "None");
    EXPECT_EQ (cellAt<vxm::ADSRCell> (*filterList, 4, 1)->getInput().getDisplayedText(), "0%");
    ASSERT_NE (cellAt<vxm::FollowRuleDropdown> (*filterList, 5, 1), nullptr);
    EXPECT_EQ (cellAt<vxm::FollowRuleDropdown> (*filterList, 5, 1)->getShown().label, "Next");

    // A pitch is stored as a note number and shown relative to 60, so the default of 60 reads
    // 0.00.
    EXPECT_EQ (cellAt<vxm::PitchCell> (*pitchList, 2, 1)->getInput().getDisplayedText(), "0.00");
    EXPECT_EQ (cellAt<vxm::ADSRCell> (*pitchList, 3, 1)->getInput().getDisplayedText(), "0%");
    ASSERT_NE (cellAt<vxm::FollowRuleDropdown> (*pitchList, 4, 1), nullptr);
    EXPECT_EQ (cellAt<vxm::FollowRuleDropdown> (*pitchList, 4, 1)->getShown().label, "Next");
    EXPECT_EQ (pitchList->getTable().getCellComponent (5, 1), nullptr) << "the pitch list has no fifth column";
}

// A fixed-width value box keeps its width at every UI scale, so the longest
// texts of the cutoff, gain and pan columns are never cut, and it stays inside
// its column.
TEST_F (StepListTest, FixedWidthValueTextsFitTheirColumnAtEveryScale)
{
    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        auto filterList = makeFilterList (1, scale);
        auto amplitudeList = makeAmplitudeList (1, scale);
        // These settings give the longest texts of their columns: 22.0kHz, -24.0dB and 100L.
        controller().getFilterListState().setCutoff (0, 140.0);
        controller().setGain (0, 2, -24.0);
        controller().setPan (0, -1.0);
        runPendingMessages();

        // The text to measure is given separately because it need not be the one on show: 665.1Hz
        // is measured in the cutoff cell while that displays 22.0kHz.
        struct Case
        {
            juce::Component* cell;
            qlw::ScrubbableInput* input;
            juce::String text;
        };

        auto* cutoff = cellAt<vxm::CutoffCell> (*filterList, 2, 0);
        auto* gain = cellAt<vxm::GainCell> (*amplitudeList, 2, 0);
        auto* pan = cellAt<vxm::PanCell> (*amplitudeList, 3, 0);
        ASSERT_TRUE (cutoff != nullptr && gain != nullptr && pan != nullptr);

        for (const auto& c : { Case { cutoff, &cutoff->getInput(), "22.0kHz" }, Case { cutoff, &cutoff->getInput(), "665.1Hz" },
                               Case { gain, &gain->getInput(), "-24.0dB" }, Case { pan, &pan->getInput(), "100L" } })
        {
            // getWidth() leaves the input's transform out of account, so this checks the box
            // before it is scaled to the screen.
            EXPECT_LE (qlw::Utils::getTextWidth (c.text, qlw::Fonts::regular()), (float) c.input->getWidth()) << c.text;
            const auto onScreen = c.input->getBoundsInParent().toFloat().transformedBy (c.input->getTransform());
            // Half a pixel is allowed because a scaled edge can fall between two pixels.
            EXPECT_LE (onScreen.getRight(), (float) c.cell->getWidth() + 0.5f) << c.text;
        }
        EXPECT_EQ (cutoff->getInput().getDisplayedText(), "22.0kHz");
    }
}

TEST_F (StepListTest, TheTypeMenuTicksTheCurrentTypeAndStoresTheChosenOne)
{
    auto list = makeFilterList (3);
    // The type is set in the state and not through the cell, so the cell has to pick it up when
    // the messages run.
    controller().getFilterListState().setFilterType (1, 2);
    runPendingMessages();

    auto* cell = cellAt<vxm::FilterTypeCell> (*list, 3, 1);
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getText(), "BP");

    const auto menu = cell->buildMenu();
    EXPECT_EQ (menuTexts (menu), (juce::StringArray { "None", "Low Pass", "Band Pass", "High Pass" }));
    for (int type = 0; type < 4; ++type)
    {
        // The four menu ids follow each other in the order of the stored types, so an id is noneId
        // plus the type. The current type is ticked and cannot be chosen again.
        const auto* item = findMenuItem (menu, vxm::FilterTypeCell::noneId + type);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->isTicked, type == 2) << type;
        EXPECT_EQ (item->isEnabled, type != 2) << type;
    }

    cell->handleMenuResult (vxm::FilterTypeCell::highPassId);
    runPendingMessages();
    EXPECT_EQ (controller().getFilterType (1), 3);
    EXPECT_EQ (cellAt<vxm::FilterTypeCell> (*list, 3, 1)->getText(), "HP");
    EXPECT_EQ (controller().getFilterType (0), 0) << "other rows untouched";

    cell->handleMenuResult (0);
    EXPECT_EQ (controller().getFilterType (1), 3) << "a dismissed menu changes nothing";

    // 4 and -1 lie outside the four types on either side.
    for (const auto& [type, text] : std::vector<std::pair<int, juce::String>> {
             { 0, "None" }, { 1, "LP" }, { 2, "BP" }, { 3, "HP" }, { 4, "" }, { -1, "" } })
        EXPECT_EQ (vxm::FilterTypeCell::textForType (type), text) << type;
}

TEST_F (StepListTest, TheTypeMenuOpensOnlyForTheLeftButton)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    auto list = makeFilterList (2);
    list->addToDesktop (0);
    list->setVisible (true);
    auto* cell = cellAt<vxm::FilterTypeCell> (*list, 3, 0);
    ASSERT_NE (cell, nullptr);

    // The messages run before counting, so a menu that opened late would be noticed as well.
    cell->mouseUp (mouseEventAt (*cell, { 5.0f, 5.0f }, rightButton()));
    runPendingMessages();
    EXPECT_EQ (countOpenMenus(), 0);

    cell->mouseUp (mouseEventAt (*cell, { 5.0f, 5.0f }, leftButton()));
    EXPECT_TRUE (waitFor ([] { return countOpenMenus() == 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
    list->removeFromDesktop();
}

TEST_F (StepListTest, CutoffCellsDragWheelAndTypeOnTheirRow)
{
    auto list = makeFilterList (3);
    auto& cutoff = cellAt<vxm::CutoffCell> (*list, 2, 1)->getInput();

    // One unit per 25 pixels takes the cutoff from its default of 70 to 71.
    dragInput (cutoff, 25.0f);
    EXPECT_NEAR (controller().getFilterCutoff (1), 71.0, 1.0e-4);
    EXPECT_FALSE (controller().getUndo().suspended.load());

    juce::MouseWheelDetails notch {};
    // A wheel movement of 0.1 counts as one unit in the direction of its sign: one notch up gives
    // 72, and the two down below bring it back to 70.
    notch.deltaY = 0.1f;
    cutoff.mouseWheelMove (mouseEventAt (cutoff, { 2.0f, 2.0f }, juce::ModifierKeys()), notch);
    EXPECT_NEAR (controller().getFilterCutoff (1), 72.0, 1.0e-4);
    notch.deltaY = -0.1f;
    cutoff.mouseWheelMove (mouseEventAt (cutoff, { 2.0f, 2.0f }, juce::ModifierKeys()), notch);
    cutoff.mouseWheelMove (mouseEventAt (cutoff, { 2.0f, 2.0f }, juce::ModifierKeys()), notch);
    EXPECT_NEAR (controller().getFilterCutoff (1), 70.0, 1.0e-4);

    struct Case
    {
        juce::String typed;
        double stored;
        juce::String shown;
    };

    // Typed numbers are limited to the stored scale, so 1000 becomes 140. 1.5kHz stores 1.5, which
    // reads e^3.075 = 21.6 Hz, and none stores 0.
    for (const auto& c : { Case { "1000", 140.0, "22.0kHz" }, Case { "79", 79.0, "1.0kHz" }, Case { "1.5kHz", 1.5, "21.6Hz" },
                           Case { "none", 0.0, "20.1Hz" } })
    {
        typeInto (cutoff, c.typed);
        EXPECT_NEAR (controller().getFilterCutoff (1), c.stored, 1.0e-4) << c.typed;
        EXPECT_EQ (cellAt<vxm::CutoffCell> (*list, 2, 1)->getInput().getDisplayedText(), c.shown) << c.typed;
    }

    cutoff.mouseDown (mouseEventAt (cutoff, { 2.0f, 2.0f }, leftButton (juce::ModifierKeys::altModifier)));
    cutoff.mouseUp (mouseEventAt (cutoff, { 2.0f, 2.0f }, leftButton()));
    EXPECT_DOUBLE_EQ (controller().getFilterCutoff (1), 70.0) << "Alt-click restores the default";
    // The neighbours were never touched and still hold the default of 70.
    EXPECT_DOUBLE_EQ (controller().getFilterCutoff (0), 70.0);
    EXPECT_DOUBLE_EQ (controller().getFilterCutoff (2), 70.0);
}

// The filter list sets its envelope cells to 150 pixels per full sweep at every
// refresh; the pitch list keeps the cell's own 66.
TEST_F (StepListTest, EnvelopeAmountDragsAtEachListsOwnRate)
{
    auto filterList = makeFilterList (2);
    auto pitchList = makePitchList (2);

    // What differs between the two lists. A full sweep is the distance in pixels that moves the
    // amount by 1, from 0 to 100%.
    struct Case
    {
        const char* name;
        vxm::StepList* list;
        int column;
        float pixelsForFullSweep;
        std::function<double()> read;
    };

    for (const auto& c : { Case { "filter", filterList.get(), 4, 150.0f, [this] { return controller().getFilterEnvAmount (1); } },
                           Case { "pitch", pitchList.get(), 3, 66.0f, [this] { return controller().getPitchEnvAmount (1); } } })
    {
        SCOPED_TRACE (c.name);
        c.list->getTable().updateContent(); // a refresh in between must keep the rate
        auto& input = cellAt<vxm::ADSRCell> (*c.list, c.column, 1)->getInput();

        // Half a sweep is 75 pixels in the filter list and 33 in the pitch list, and both must
        // give 0.5. The second drag continues from there and reaches 1.
        dragInput (input, c.pixelsForFullSweep / 2.0f);
        EXPECT_NEAR (c.read(), 0.5, 1.0e-3);
        dragInput (input, c.pixelsForFullSweep / 2.0f);
        EXPECT_NEAR (c.read(), 1.0, 1.0e-3);
        EXPECT_EQ (input.getDisplayedText(), "100%");
        // Four sweeps down from 1 would end at -3, so the amount stops at its lower limit.
        dragInput (input, -4.0f * c.pixelsForFullSweep);
        EXPECT_NEAR (c.read(), -1.0, 1.0e-6) << "clamped at -100%";

        typeInto (input, "25%");
        EXPECT_NEAR (c.read(), 0.25, 1.0e-6);
        // 400 is read as 400%, an amount of 4, and is limited to 1.
        typeInto (input, "400");
        EXPECT_NEAR (c.read(), 1.0, 1.0e-6);

        input.mouseDown (mouseEventAt (input, { 2.0f, 2.0f }, leftButton (juce::ModifierKeys::altModifier)));
        input.mouseUp (mouseEventAt (input, { 2.0f, 2.0f }, leftButton()));
        EXPECT_DOUBLE_EQ (c.read(), 0.0) << "Alt-click sets 0";
    }

    EXPECT_DOUBLE_EQ (controller().getFilterEnvAmount (0), 0.0) << "other rows untouched";
    EXPECT_DOUBLE_EQ (controller().getPitchEnvAmount (0), 0.0);
}

TEST_F (StepListTest, APitchEditIsUndoneInOneStep)
{
    auto list = makePitchList (2);
    takeUndoSnapshot();
    auto& input = cellAt<vxm::PitchCell> (*list, 2, 1)->getInput();

    input.mouseDown (mouseEventAt (input, { 2.0f, 100.0f }, leftButton()));
    // Ten moves take the pointer up by 100 pixels in all, with a snapshot after each one, as if
    // the undo timer ticked during the drag. At 25 pixels per semitone that is 4 semitones, from
    // 60 to 64.
    for (float y = 90.0f; y >= 0.0f; y -= 10.0f)
    {
        input.mouseDrag (mouseEventAt (input, { 2.0f, y }, leftButton(), { 2.0f, 100.0f }, true));
        takeUndoSnapshot();
    }
    input.mouseUp (mouseEventAt (input, { 2.0f, 0.0f }, leftButton()));
    EXPECT_NEAR (controller().getPitch (1), 64.0, 1.0e-4);
    EXPECT_EQ (input.getDisplayedText(), "+4.00");

    takeUndoSnapshot();
    // One step has to lead back to 60. Had a snapshot been recorded during the drag, it would lead
    // to a value in between.
    controller().getUndo().undo();
    runPendingMessages();
    EXPECT_DOUBLE_EQ (controller().getPitch (1), 60.0);
    EXPECT_DOUBLE_EQ (controller().getPitch (0), 60.0);
}

// Only a plain click moves an active preview step; Ctrl and Shift clicks edit
// the selection and leave it where it was, and no click sets one.
TEST_F (StepListTest, OnlyAPlainClickMovesAnActivePreviewStep)
{
    auto filterList = makeFilterList (5);
    auto pitchList = makePitchList (5);

    // Gives the loop the same way to read and set the preview step for both lists, each of which
    // has its own pair of Controller methods.
    struct ListCase
    {
        const char* name;
        vxm::StepList* list;
        std::function<int()> preview;
        std::function<void (int)> setPreview;
    };

    struct ClickCase
    {
        int modifiers;
        int previewAfter; // preview set at row 0, anchor at row 1, click on row 3
    };

    for (const auto& l : { ListCase { "filter", filterList.get(), [this] { return controller().getFilterPreviewStep(); },
                                      [this] (int row) { controller().setFilterPreviewStep (row); } },
                           ListCase { "pitch", pitchList.get(), [this] { return controller().getPitchPreviewStep(); },
                                      [this] (int row) { controller().setPitchPreviewStep (row); } } })
        for (const auto& c : { ClickCase { 0, 3 }, ClickCase { juce::ModifierKeys::commandModifier, 0 },
                               ClickCase { juce::ModifierKeys::shiftModifier, 0 } })
        {
            SCOPED_TRACE (juce::String (l.name) + " modifiers " + juce::String (c.modifiers));
            auto& model = l.list->getModel();
            l.setPreview (-1);
            // The plain click resets the round: row 1 becomes the anchor and the only selected
            // row. Row 3 is then free to be added, by a Ctrl click as a single row and by a Shift
            // click as the end of the range 1 to 3.
            model.cellClicked (1, 1, clickWith (*l.list, 0));
            EXPECT_EQ (l.preview(), -1) << "an unset preview stays unset";

            l.setPreview (0);
            model.cellClicked (3, 1, clickWith (*l.list, c.modifiers));
            EXPECT_EQ (l.preview(), c.previewAfter);
            EXPECT_TRUE (controller().isRowSelected (3, l.list->getListType()));
        }

    // The last filter round left its preview at 0. The pitch rounds afterwards included a plain
    // click that moved their own preview to 3, and the filter's must not have followed.
    EXPECT_EQ (controller().getFilterPreviewStep(), 0) << "each list moves its own preview step";
}

TEST_F (StepListTest, ADoubleClickOpensTheListsStepEditorOnTheRow)
{
    auto filterList = makeFilterList (3);
    auto pitchList = makePitchList (3);

    // The state is held by reference, so the row counts read below are the current ones.
    struct Case
    {
        vxm::StepList* list;
        std::function<bool()> editing;
        vxm::ListStateBase& state;
    };

    for (const auto& c : { Case { filterList.get(), [this] { return controller().isEditingFilter(); }, controller().getFilterListState() },
                           Case { pitchList.get(), [this] { return controller().isEditingPitch(); }, controller().getPitchListState() } })
    {
        auto& model = c.list->getModel();
        // A double click with a real mouse begins with a single one, which is what selects the row
        // here.
        model.cellClicked (2, 1, clickWith (*c.list, 0));
        model.cellDoubleClicked (2, 1, clickWith (*c.list, 0, 2));
        EXPECT_TRUE (c.editing());
        EXPECT_EQ (selectedRows (c.list->getListType(), 3), (std::set<int> { 2 }));
        EXPECT_EQ (c.list->getStepNumberColour (2), layout->getColour ("ColourWhite")) << "selected numbers stay white";

        // Appending a row on the empty area and removing row 0 are checked as a pair, from 3 rows
        // to 4 and back to 3.
        model.backgroundClicked (clickWith (*c.list, 0, 2));
        EXPECT_EQ (c.state.getNumRows(), 4);
        c.list->handleRowMenuResult (vxm::StepList::removeRowId, 0);
        EXPECT_EQ (c.state.getNumRows(), 3);
    }
}

//==============================================================================
// Pictures: five rows, row 2 selected, at each UI scale

TEST_F (StepListTest, SnapshotsOfBothListsWithOneSelectedRow)
{
    for (const float scale : uiScales)
    {
        auto amplitudeList = makeAmplitudeList (5, scale);
        auto effectList = makeEffectList (5, scale);
        // A few values away from their defaults, and one coloured row, so the pictures show more
        // than identical rows.
        controller().setGain (1, 2, -6.0);
        controller().setPan (3, -0.4);
        controller().setDelaySend (0, 25.0);
        controller().setPlateSend (4, 80.0);
        controller().setRowColour (4, amplitude, 4);

        for (auto& [list, type, name] : { std::tuple<vxm::StepList*, SelectionModel::ListType, const char*> {
                                              amplitudeList.get(), amplitude, "amplitude" },
                                          std::tuple<vxm::StepList*, SelectionModel::ListType, const char*> {
                                              effectList.get(), effects, "effects" } })
        {
            // The two tables share one selection, so it is moved to the list about to be drawn.
            controller().selectRow (2, type, true);
            runPendingMessages();
            // The scale is part of the name, with three decimals, so the pictures of different
            // scales do not overwrite each other.
            const auto image = snapshotComponent (*list, juce::String ("step_list_") + name + "_"
                                                             + juce::String (scale, 3));

            // The selected row's number column carries the darkened orange.
            const auto selectedRow = juce::Rectangle<int> (1, rowPoint (*list, 2).y - 2, 4, 4);
            // Each channel of the orange is divided by 1.4 and cut to a whole number, which gives
            // 170, 117 and 23. The area check allows a difference of 3.
            const juce::Colour darkOrange ((juce::uint8) (239 / 1.4f), (juce::uint8) (165 / 1.4f), (juce::uint8) (33 / 1.4f));
            EXPECT_TRUE (areaHasColour (image, selectedRow, darkOrange, 3)) << name << " " << scale;
            // The same small square one row further down lies in row 3, which is not selected and
            // must not carry the colour.
            EXPECT_FALSE (areaHasColour (image, selectedRow.translated (0, list->getTable().getRowHeight()), darkOrange, 3));
        }
    }
}

} // namespace
