// The follow-rule dropdown on a real processor's amplitude list: what it shows
// and offers as a row's cell, as the list-level control and for a selection,
// and what each menu choice writes to the step model.

#include "tests/common/ShellFixture.h"
#include "ui/shell/FollowRuleDropdown.h"

namespace
{
// Drives the dropdown mostly without opening a menu: a test builds a menu object, hands an item id
// to the matching apply method and reads the result back from the list state. The rule codes are 0
// next, 1 previous, 2 jump or start at, 3 random range, 4 random choice and 5 repeat, and a rule's
// menu id is its code plus 100. Calls name a row by index, with -1 for the list level; stored
// targets hold row ids, and shown texts hold one-based positions. A row's cell is told its rule
// through setFollowRule, so tests change the list first and then the cell.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxm::FollowRuleDropdown;
using vxm::SelectionModel;
using namespace vxmtest;

constexpr int amplitudeList = SelectionModel::amplitude;

class FollowRuleDropdownTest : public ShellTest
{
protected:
    FollowRuleDropdownTest()
    {
        // The tests compare whole menus with "1" to "4" and name rows 0 to 3, so they need exactly
        // four rows; the loop only tops up a shorter list.
        while (list().getNumRows() < 4)
            controller().addAmplitudeRow (-1);
    }

    vxm::ListStateBase& list() { return controller().getAmplitudeListState(); }

    // The cell gets its rule once, as the list holds it now. A test that changes the rule later
    // has to call setFollowRule again.
    std::unique_ptr<FollowRuleDropdown> makeRowCell (int row)
    {
        auto cell = std::make_unique<FollowRuleDropdown> (&controller(), &list(), amplitudeList);
        cell->setRowId (row);
        cell->setFollowRule (list().getFollowRule (row));
        placeAtScale (*cell, 0.666f);
        return cell;
    }

    std::unique_ptr<FollowRuleDropdown> makeListControl()
    {
        // Row -1 makes the maker read the list-level rule. The row mode is then switched off so
        // that only the list mode applies.
        auto control = makeRowCell (-1);
        control->rowMode = false;
        control->listMode = true;
        return control;
    }

    std::unique_ptr<FollowRuleDropdown> makeSelectionControl()
    {
        // The control keeps row id -1, which is also the list level's, so only selectionMode tells
        // the two apart. A write that went by the row id alone would land on the list level.
        auto control = makeRowCell (-1);
        control->rowMode = false;
        control->selectionMode = true;
        return control;
    }

    void placeAtScale (FollowRuleDropdown& control, float scale)
    {
        setScale (scale);
        // The casts cut the fraction off: at 0.666 the full size of 190 by 30 becomes 126 by 19.
        control.setSize ((int) (190 * scale), (int) (30 * scale));
    }

    void select (std::initializer_list<int> rows)
    {
        // Without this, rows from an earlier call could stay selected and join the new ones.
        controller().clearSelection();
        for (const int row : rows)
            controller().selectRow (row, SelectionModel::amplitude, false);
    }

    // Random choices are stored as a set of row ids, so the order in which a test lists the rows
    // makes no difference.
    std::set<int> ids (std::initializer_list<int> rows)
    {
        std::set<int> result;
        for (const int row : rows)
            result.insert (list().getRowId (row));
        return result;
    }
};

TEST (FollowRuleDropdownTexts, PositionsAreOneBasedWithADashForNone)
{
    // Position 0 means no row, which leaves 1 for the row at index 0.
    EXPECT_EQ (FollowRuleDropdown::positionText (0), "-");
    EXPECT_EQ (FollowRuleDropdown::positionText (1), "1");
    EXPECT_EQ (FollowRuleDropdown::positionText (12), "12");
}

TEST_F (FollowRuleDropdownTest, MenusDifferByMode)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<FollowRuleDropdown>()> make;
        juce::StringArray top;
        juce::StringArray random;
    };

    // The list level has no previous or repeat entry and calls rule 2 "Start at". Only a row's
    // cell offers "all but this", since that choice needs one row to leave out. The ">" is how
    // menuTexts marks an entry with a submenu; findMenuItem takes the plain text.
    const Case cases[] = {
        { "row cell", [this] { return makeRowCell (1); },
          { "Next", "Previous", "Jump to", "Repeat", "Random>" },
          { "Range", "Choice", "Choice (all but this)" } },
        { "list level", [this] { return makeListControl(); },
          { "Next", "Start at", "Random>" },
          { "Range", "Choice" } },
        { "selection", [this] { return makeSelectionControl(); },
          { "Next", "Previous", "Jump to", "Repeat", "Random>" },
          { "Range", "Choice" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The control is made inside the loop, so a failure while making it is also reported under
        // the case's name.
        auto control = c.make();
        const auto menu = control->buildFollowRuleMenu();
        EXPECT_EQ (menuTexts (menu), c.top);
        EXPECT_TRUE (everyItemCanBeChosen (menu));

        const auto* random = findMenuItem (menu, "Random");
        ASSERT_NE (random, nullptr);
        ASSERT_NE (random->subMenu, nullptr);
        EXPECT_EQ (menuTexts (*random->subMenu), c.random);
    }
}

TEST_F (FollowRuleDropdownTest, TheCurrentRuleIsTickedAndDisabledExceptForASelection)
{
    auto cell = makeRowCell (1);
    list().setFollowRule (1, 3);
    cell->setFollowRule (3);

    auto menu = cell->buildFollowRuleMenu();
    // Item 103 sits in the Random submenu, yet it is looked up from the top menu: the search goes
    // into submenus. The parent entry is ticked along with it.
    const auto* range = findMenuItem (menu, 103);
    ASSERT_NE (range, nullptr);
    EXPECT_TRUE (range->isTicked);
    EXPECT_FALSE (range->isEnabled);
    EXPECT_TRUE (findMenuItem (menu, "Random")->isTicked);
    EXPECT_TRUE (findMenuItem (menu, 100)->isEnabled);
    EXPECT_EQ (findMenuItem (menu, 106), nullptr) << "all-but-this is offered only while no random rule is set";

    auto selectionControl = makeSelectionControl();
    selectionControl->setFollowRule (3);
    menu = selectionControl->buildFollowRuleMenu();
    // The true makes the iterator enter submenus, so the range entry for rule 3, which a row's
    // cell would tick and disable, is checked too.
    juce::PopupMenu::MenuItemIterator items (menu, true);

    while (items.next())
    {
        EXPECT_FALSE (items.getItem().isTicked) << items.getItem().text;
        EXPECT_TRUE (items.getItem().isEnabled) << items.getItem().text;
    }
}

TEST_F (FollowRuleDropdownTest, ShowsEachRuleWithItsArgument)
{
    auto cell = makeRowCell (1);

    // Rule 4 with no rows chosen yet shows a prompt instead of an empty text, and the tooltip
    // repeats it.
    list().setFollowRule (1, 4);
    cell->setFollowRule (4);
    EXPECT_EQ (cell->getShown().label, "Random");
    EXPECT_EQ (cell->getShown().first, "<choose>");
    EXPECT_EQ (cell->getTooltip(), "<choose>");

    // Rows 2 and 0 are shown as "1, 3": each index plus one, in rising order.
    list().setRandomChoices (1, ids ({ 2, 0 }));
    cell->setFollowRule (4);
    EXPECT_EQ (cell->getShown().first, "1, 3");

    list().setRandomChoices (1, { list().getRowId (2), 999999 });
    cell->setFollowRule (4);
    EXPECT_EQ (cell->getShown().first, "3") << "an id that names no row is left out";

    // No repeat count was set, so this also pins the default of one and its singular wording.
    list().setFollowRule (1, 5);
    cell->setFollowRule (5);
    EXPECT_EQ (cell->getShown().label, "Repeat");
    EXPECT_EQ (cell->getShown().first, "1 time");
    EXPECT_EQ (cell->getTooltip(), "");

    list().setFollowRule (1, 2);
    list().setStepChoice (1, list().getRowId (3));
    cell->setFollowRule (2);
    EXPECT_EQ (cell->getShown().label, "Jump to");
    EXPECT_EQ (cell->getShown().first, "4");

    // The cell is not told of this change, yet the next check sees it: the argument is read from
    // the list when it is shown, and a target that names no row becomes a dash.
    list().setStepChoice (1, 999999);
    EXPECT_EQ (cell->getShown().first, "-");

    list().setFollowRule (1, 3);
    list().setRandomRange (1, { list().getRowId (1), list().getRowId (2) });
    cell->setFollowRule (3);
    EXPECT_EQ (cell->getShown().first, "2");
    EXPECT_EQ (cell->getShown().second, "3");

    auto listControl = makeListControl();
    // Index -1 writes the list level's own rule and target. The same code 2 that a row shows as
    // "Jump to" reads "Start at" here.
    list().setFollowRule (-1, 2);
    list().setStepChoice (-1, list().getRowId (0));
    listControl->setFollowRule (list().getFollowRule (-1));
    EXPECT_EQ (listControl->getShown().label, "Start at");
    EXPECT_EQ (listControl->getShown().first, "1");
}

TEST_F (FollowRuleDropdownTest, ASelectionShowsItsSharedRuleOrMult)
{
    auto control = makeSelectionControl();
    list().setFollowRule (0, 1);
    list().setFollowRule (1, 5);
    // The selection is made after the control, and later rule changes are not passed to it either:
    // a selection control works out its text from the list and the selected rows each time.
    select ({ 0, 1 });

    EXPECT_TRUE (control->getShown().mixedRules);
    EXPECT_EQ (control->getShown().label, "Mult.");
    EXPECT_TRUE (control->getShown().first.isEmpty());

    list().setFollowRule (1, 1);
    EXPECT_EQ (control->getShown().label, "Previous");

    // Sharing a rule is not enough. Both rows now jump, but to rows 2 and 3, so the rule is named
    // and only its argument is "Mult."; once both aim at row 2 it becomes "3".
    list().setFollowRule (0, 2);
    list().setFollowRule (1, 2);
    list().setStepChoice (0, list().getRowId (2));
    list().setStepChoice (1, list().getRowId (3));
    EXPECT_EQ (control->getShown().label, "Jump to");
    EXPECT_EQ (control->getShown().first, "Mult.");

    list().setStepChoice (1, list().getRowId (2));
    EXPECT_EQ (control->getShown().first, "3");
}

TEST_F (FollowRuleDropdownTest, AChoiceWritesTheModelAsOneUndoStep)
{
    auto cell = makeRowCell (1);
    // This first snapshot sets the baseline. Undo has nothing to go back to until a change is
    // followed by another snapshot.
    takeUndoSnapshot();
    ASSERT_FALSE (controller().canUndo());

    // Item 106 is no rule of its own: it sets rule 4 and fills the choices with every row but row
    // 1, which makes 0, 2 and 3. One undo has to take back both writes.
    cell->applyFollowRuleChoice (106, false);

    EXPECT_EQ (list().getFollowRule (1), 4);
    EXPECT_EQ (list().getRandomChoices (1), ids ({ 0, 2, 3 }));
    EXPECT_EQ (list().getFollowRule (0), 0) << "other rows keep their rules";

    takeUndoSnapshot();
    ASSERT_TRUE (controller().canUndo());
    controller().undo();
    runPendingMessages();

    EXPECT_EQ (list().getFollowRule (1), 0);
    EXPECT_TRUE (list().getRandomChoices (1).empty());
    EXPECT_FALSE (controller().canUndo());
}

TEST_F (FollowRuleDropdownTest, CtrlSendsAChoiceToTheSelectedRowsOrToAll)
{
    auto cell = makeRowCell (1);
    // Nothing is selected, so Ctrl reaches all four rows. "All but this" is worked out for each
    // row in turn: row 0 gets 1, 2 and 3, while row 3 gets 0, 1 and 2.
    cell->applyFollowRuleChoice (106, true);

    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE (row);
        EXPECT_EQ (list().getFollowRule (row), 4);
        auto others = ids ({ 0, 1, 2, 3 });
        others.erase (list().getRowId (row));
        EXPECT_EQ (list().getRandomChoices (row), others);
    }

    // The cell's own row 1 is outside this selection, so the Ctrl choice passes it by and it keeps
    // rule 4.
    select ({ 2, 3 });
    cell->applyFollowRuleChoice (101, true);
    EXPECT_EQ (list().getFollowRule (0), 4);
    EXPECT_EQ (list().getFollowRule (1), 4);
    EXPECT_EQ (list().getFollowRule (2), 1);
    EXPECT_EQ (list().getFollowRule (3), 1);

    cell->applyFollowRuleChoice (100, false);
    EXPECT_EQ (list().getFollowRule (1), 0);
    EXPECT_EQ (list().getFollowRule (0), 4) << "without Ctrl only the cell's row changes";

    auto listControl = makeListControl();
    // Choosing "Start at" leaves the list level with a valid target, the first row, without a
    // second menu choice.
    listControl->applyFollowRuleChoice (102, false);
    EXPECT_EQ (list().getFollowRule (-1), 2);
    EXPECT_EQ (list().getStepChoice (-1), list().getRowId (0));
}

TEST_F (FollowRuleDropdownTest, StepChoiceMenuNamesRowsByIdAndWritesTheTarget)
{
    auto cell = makeRowCell (0);
    list().setFollowRule (0, 2);
    cell->setFollowRule (2);

    const auto menu = cell->buildStepChoiceMenu();
    EXPECT_EQ (menuTexts (menu), juce::StringArray ({ "1", "2", "3", "4" }));
    // Items of this menu carry the row id plus 100, unlike the range and choice menus, whose items
    // carry the row index plus 100.
    ASSERT_NE (findMenuItem (menu, list().getRowId (3) + 100), nullptr);

    cell->applyStepChoice (list().getRowId (3) + 100, false);
    EXPECT_EQ (list().getStepChoice (0), list().getRowId (3));
    EXPECT_EQ (cell->getShown().first, "4");
}

TEST_F (FollowRuleDropdownTest, RangeMenusKeepTheEndAfterTheStart)
{
    auto cell = makeRowCell (0);
    list().setFollowRule (0, 3);
    list().setRandomRange (0, { list().getRowId (0), list().getRowId (1) });
    cell->setFollowRule (3);

    EXPECT_EQ (menuTexts (cell->buildRandomRangeMenu (true)), juce::StringArray ({ "1", "2", "3", "4" }));
    // The end menu lists just the rows after the start: with the start on row 0 it begins at "2".
    // The start menu offers every row.
    EXPECT_EQ (menuTexts (cell->buildRandomRangeMenu (false)), juce::StringArray ({ "2", "3", "4" }));

    // Item 102 is row index 2. The end was on row 1, now before the start, so it moves on to row
    // 3.
    cell->applyRandomRangeChoice (true, 102, false);
    EXPECT_EQ (list().getRandomRange (0), std::make_pair (list().getRowId (2), list().getRowId (3)))
        << "a start after the end moves the end to the next row";

    cell->applyRandomRangeChoice (true, 103, false);
    EXPECT_EQ (list().getRandomRange (0), std::make_pair (list().getRowId (3), list().getRowId (3)))
        << "from the last row the end stays on the last row";
    EXPECT_TRUE (menuTexts (cell->buildRandomRangeMenu (false)).isEmpty());

    // The start goes back first, because it decides which ends are on offer; item 101 then puts
    // the end on row 1.
    cell->applyRandomRangeChoice (true, 100, false);
    cell->applyRandomRangeChoice (false, 101, false);
    EXPECT_EQ (list().getRandomRange (0), std::make_pair (list().getRowId (0), list().getRowId (1)));
}

TEST_F (FollowRuleDropdownTest, ARangeChosenForASelectionGoesToTheSelectedRowsNotTheListNode)
{
    // Kept for comparison, since the selection control shares row id -1 with the list level and a
    // misdirected write would show up there.
    const auto listRange = list().getRandomRange (-1);
    list().setFollowRule (1, 3);
    list().setFollowRule (2, 3);
    select ({ 1, 2 });

    auto control = makeSelectionControl();
    // Rows 1 and 2 have the random range rule but no range yet. An unset range is the pair 0, 0,
    // which is shown as two dashes.
    EXPECT_EQ (control->getShown().first, "-");
    EXPECT_EQ (control->getShown().second, "-");

    control->applyRandomRangeChoice (true, 102, false);
    control->applyRandomRangeChoice (false, 103, false);

    const auto expected = std::make_pair (list().getRowId (2), list().getRowId (3));
    EXPECT_EQ (list().getRandomRange (1), expected);
    EXPECT_EQ (list().getRandomRange (2), expected);
    EXPECT_EQ (list().getRandomRange (-1), listRange) << "the list-level range is not the selection's";
    EXPECT_EQ (list().getRandomRange (0), std::make_pair (0, 0)) << "an unselected row is untouched";
}

TEST_F (FollowRuleDropdownTest, ChoiceMenuTogglesRowsAndCopiesAndPastes)
{
    auto cell = makeRowCell (0);
    list().setFollowRule (0, 4);
    cell->setFollowRule (4);

    auto menu = cell->buildRandomChoiceMenu();
    EXPECT_EQ (menuTexts (menu),
               juce::StringArray ({ "1", "2", "3", "4", "---", "All but this", "Copy choices", "Paste choices" }));
    // Item 52 pastes, 51 copies and 50 chooses all but this. Paste stays disabled until something
    // has been copied.
    EXPECT_FALSE (findMenuItem (menu, 52)->isEnabled);

    // Each call toggles one row, by index plus 100, and leaves the others alone: 102 and 100 give
    // rows 2 and 0, and a second 100 takes row 0 out again.
    cell->applyRandomChoice (102, false);
    cell->applyRandomChoice (100, false);
    EXPECT_EQ (list().getRandomChoices (0), ids ({ 0, 2 }));
    EXPECT_TRUE (findMenuItem (cell->buildRandomChoiceMenu(), 102)->isTicked);

    cell->applyRandomChoice (100, false);
    EXPECT_EQ (list().getRandomChoices (0), ids ({ 2 }));

    cell->applyRandomChoice (51, false);
    EXPECT_TRUE (findMenuItem (cell->buildRandomChoiceMenu(), 52)->isEnabled);

    // A second cell pastes what the first one copied, so the copied choices are shared between
    // dropdowns rather than kept in one cell.
    auto other = makeRowCell (3);
    other->applyRandomChoice (52, false);
    EXPECT_EQ (list().getRandomChoices (3), ids ({ 2 }));

    // This replaces the pasted choices instead of adding to them: for row 3 that leaves rows 0, 1
    // and 2.
    other->applyRandomChoice (50, false);
    EXPECT_EQ (list().getRandomChoices (3), ids ({ 0, 1, 2 }));

    auto selectionControl = makeSelectionControl();
    EXPECT_EQ (menuTexts (selectionControl->buildRandomChoiceMenu()).size(), 4) << "no row tools for a selection";
}

TEST_F (FollowRuleDropdownTest, RepeatMenuOffersOneToSixteenTicksTheCountAndIgnoresCtrl)
{
    auto cell = makeRowCell (2);
    list().setFollowRule (2, 5);
    cell->setFollowRule (5);

    auto menu = cell->buildRepeatMenu();
    EXPECT_EQ (menuTexts (menu).size(), 16);
    EXPECT_TRUE (findMenuItem (menu, 101)->isTicked);
    EXPECT_FALSE (findMenuItem (menu, 101)->isEnabled);

    // The id is the count plus 100, so 116 means sixteen. The method takes no Ctrl flag, and the
    // neighbouring row keeps its count of one.
    cell->applyRepeatChoice (116);
    EXPECT_EQ (list().getStepRepeat (2), 16);
    EXPECT_EQ (list().getStepRepeat (1), 1);

    // The list accepts a count above the menu's sixteen. It is shown as it is, and no menu item is
    // ticked for it.
    list().setStepRepeat (2, 20);
    EXPECT_EQ (cell->getShown().first, "20 times");
    menu = cell->buildRepeatMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
        EXPECT_FALSE (items.getItem().isTicked);

    select ({ 0, 3 });
    auto control = makeSelectionControl();
    // A selection control writes to the selected rows 0 and 3 only; row 2 keeps its 20.
    control->applyRepeatChoice (103);
    EXPECT_EQ (list().getStepRepeat (0), 3);
    EXPECT_EQ (list().getStepRepeat (3), 3);
    EXPECT_EQ (list().getStepRepeat (2), 20);
}

TEST_F (FollowRuleDropdownTest, OnlyALeftReleaseOpensAMenuAndTheZoneChoosesWhich)
{
    auto cell = makeRowCell (0);
    const float s = 0.666f;

    // A menu's window opens at once, so each count follows its release directly.
    cell->mouseUp (mouseEventAt (*cell, { 20.0f, 5.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 0);

    // At this scale x is 66.6, inside the first argument zone, which runs from 53.28 to 86.58.
    cell->mouseUp (mouseEventAt (*cell, { 100.0f * s, 5.0f }, leftButton()));
    EXPECT_EQ (countOpenMenus(), 0) << "rule 0 has no argument to click";

    cell->mouseUp (mouseEventAt (*cell, { 20.0f, 5.0f }, leftButton()));
    EXPECT_EQ (countOpenMenus(), 1);
    // The menu's end is handled through the message queue, so the messages have to run before the
    // count and the hover are checked.
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
    EXPECT_EQ (countOpenMenus(), 0);
    EXPECT_FALSE (cell->isHoverRule()) << "a menu's end clears the hover";
}

TEST_F (FollowRuleDropdownTest, HoverFollowsTheThreeZones)
{
    auto cell = makeRowCell (0);
    const float s = 0.666f;

    // The zones meet at 80 and 130 in full-size units, and each border belongs to the zone on its
    // right. At 0.666 they fall at 53.28 and 86.58. The cell has rule 0, so hover goes by position
    // even where there is no argument to click.
    const std::tuple<float, bool, bool, bool> cases[] = {
        { 79.0f * s, true, false, false },
        { 80.0f * s, false, true, false },
        { 129.0f * s, false, true, false },
        { 130.0f * s, false, false, true },
    };

    for (const auto& [x, rule, first, second] : cases)
    {
        SCOPED_TRACE (x);
        cell->mouseMove (mouseEventAt (*cell, { x, 5.0f }, {}));
        EXPECT_EQ (cell->isHoverRule(), rule);
        EXPECT_EQ (cell->isHoverFirst(), first);
        EXPECT_EQ (cell->isHoverSecond(), second);
    }

    cell->mouseExit (mouseEventAt (*cell, { 0.0f, 0.0f }, {}));
    EXPECT_FALSE (cell->isHoverRule() || cell->isHoverFirst() || cell->isHoverSecond());
}

TEST_F (FollowRuleDropdownTest, TheListLevelControlDrawsADarkGroundAndEveryScaleIsSnapshotted)
{
    list().setFollowRule (-1, 2);
    list().setStepChoice (-1, list().getRowId (0));
    list().setFollowRule (1, 4);
    list().setRandomChoices (1, ids ({ 2, 0 }));

    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        auto listControl = makeListControl();
        auto cell = makeRowCell (1);
        // The makers place every control at 0.666 and set the shared scale with it, so both are
        // placed again at the scale under test before anything is painted.
        placeAtScale (*listControl, scale);
        placeAtScale (*cell, scale);
        listControl->setFollowRule (list().getFollowRule (-1));
        cell->setFollowRule (4);

        const auto listImage = paintComponent (*listControl);
        const auto cellImage = paintComponent (*cell);
        // The probe sits just right of the rule zone and near the top edge. The list-level control
        // must paint a background there, while a row's cell must leave it fully transparent.
        const auto groundProbe = juce::Point<int> ((int) (82 * scale), 2);

        EXPECT_GT (listImage.getPixelAt (groundProbe.x, groundProbe.y).getAlpha(), 100);
        EXPECT_EQ (cellImage.getPixelAt (groundProbe.x, groundProbe.y).getAlpha(), 0);
        EXPECT_GT (countBrightPixels (cellImage, { (int) (100 * scale), 0, cell->getWidth() - (int) (100 * scale), cell->getHeight() }), 4)
            << "the choices are drawn right of the rule";

        writeWidgetSnapshot (*listControl, "follow_rule_list_level", scale);
        writeWidgetSnapshot (*cell, "follow_rule_row_choice", scale);

        cell->setFollowRule (3);
        list().setRandomRange (1, { list().getRowId (1), list().getRowId (3) });
        // An x of 135 full-size units lies in the second argument zone, so the picture shows the
        // end of the range hovered.
        cell->mouseMove (mouseEventAt (*cell, { 135.0f * scale, 3.0f }, {}));
        writeWidgetSnapshot (*cell, "follow_rule_row_range_hover", scale);
        // Puts row 1 back to its choices so that the next scale starts from the same list.
        list().setFollowRule (1, 4);
        list().setRandomChoices (1, ids ({ 2, 0 }));

        // Row 0 still has rule 0 and row 1 has rule 4, so this selection is drawn with "Mult."
        select ({ 0, 1 });
        auto selectionControl = makeSelectionControl();
        placeAtScale (*selectionControl, scale);
        writeWidgetSnapshot (*selectionControl, "follow_rule_selection_mult", scale);
        controller().clearSelection();
    }
}

} // namespace
