/*
 * Turns a click on a follow rule into a menu and the chosen item into a model edit. The x position
 * picks a zone, the zone and the current rule pick a menu, a build method numbers its items, and
 * the matching apply method decodes the number and writes. Painting takes its texts from getShown,
 * which reads the bound row or the selection afresh. Rows appear as 0-based positions, as 1-based
 * numbers on screen and as row ids in stored targets, so most methods here convert between them.
 */
#include "ui/shell/FollowRuleDropdown.h"

#include "qlw/utility/Fonts.h"
#include "ui/shell/EditorWindow.h"

#include <algorithm>
#include <vector>

namespace vxm
{
namespace
{
// The rules of a row: 0 next, 1 previous, 2 jump, 3 random range, 4 random choice, 5 repeat.
constexpr int ruleNext = 0;
constexpr int rulePrevious = 1;
constexpr int ruleJump = 2;
constexpr int ruleRange = 3;
constexpr int ruleChoice = 4;
constexpr int ruleRepeat = 5;

// Item ids start well above 0 because JUCE reports 0 for a dismissed menu. A rule's id is 100 plus
// its number, so Repeat is 105 and the "all but this" shortcut takes the next one, 106.
constexpr int firstRuleItem = 100;
constexpr int allButThisRuleItem = 106;
constexpr int firstRowItem = 100;
// These three share a menu with the row items, which start at 100, so they must stay below that to
// be told apart.
constexpr int allButThisItem = 50;
constexpr int copyChoicesItem = 51;
constexpr int pasteChoicesItem = 52;
constexpr int maxRepeatFromMenu = 16;

juce::PopupMenu::Item makeItem (int id, const juce::String& text, bool enabled, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    return item;
}
} // namespace

// Neither pointer is owned or checked for null, so both objects must outlive the control.
FollowRuleDropdown::FollowRuleDropdown (Controller* c, ListStateBase* state, int type)
    : controller (c), listState (state), listType (type)
{
}

FollowRuleDropdown::~FollowRuleDropdown() = default;

void FollowRuleDropdown::setRowId (int index)
{
    rowIndex = index;
}

// The row and the mode flags are set before the rule, because setFollowRule may build a tooltip
// from the choices, and getShownChoices uses the row and flags to decide where to read them.
void FollowRuleDropdown::bindToRow (int newRow)
{
    setRowId (newRow);
    listMode = false;
    selectionMode = false;
    rowMode = true;
    setFollowRule (listState->getFollowRule (newRow));
}

// No rule is copied here: in this mode getShown and mouseUp ask the Controller for the selection's
// rule each time.
void FollowRuleDropdown::bindToSelection()
{
    setRowId (-1);
    listMode = false;
    rowMode = false;
    selectionMode = true;
}

// The tooltip is built here and not while painting, so it lists the choices as they were at this
// call. Call it again after the choices change to refresh it.
void FollowRuleDropdown::setFollowRule (int newRule)
{
    rule = newRule;
    setTooltip (rule == ruleChoice ? tooltipText (getShownChoices()) : juce::String());
    repaint();
}

float FollowRuleDropdown::getScale() const
{
    return controller->getUIScale();
}

// Zone edges grow with the UI scale. At 1.5 they lie at 120 and 195 pixels, so x = 150 is the
// first argument. The second zone has no right edge.
FollowRuleDropdown::Zone FollowRuleDropdown::getZone (float x) const
{
    const float s = getScale();

    if (x < 80.0f * s)
        return Zone::rule;

    return x < 130.0f * s ? Zone::first : Zone::second;
}

//==============================================================================
juce::String FollowRuleDropdown::positionText (int position)
{
    return position == 0 ? juce::String ("-") : juce::String (position);
}

// The lookup gives a 0-based position, or a negative one for an id without a row. With -1, adding
// 1 makes 0, which positionText shows as "-".
juce::String FollowRuleDropdown::rowIdText (int rowId) const
{
    return positionText (listState->getIndexForRowId (rowId) + 1);
}

juce::String FollowRuleDropdown::choiceText (const std::set<int>& rowIds) const
{
    std::vector<int> positions;

    // Ids whose row is gone are skipped, so a stale choice doesn't show up as a number.
    for (const int id : rowIds)
        if (const int index = listState->getIndexForRowId (id); index >= 0)
            positions.push_back (index + 1);

    if (positions.empty())
        return "<choose>";

    // The set is ordered by row id, which need not be the order of the rows. Ids 4 and 9 at
    // indexes 3 and 1 give 4, 2 and are shown as "2, 4".
    std::sort (positions.begin(), positions.end());

    juce::StringArray texts;
    for (const int position : positions)
        texts.add (juce::String (position));

    return texts.joinIntoString (", ");
}

juce::String FollowRuleDropdown::tooltipText (const std::set<int>& rowIds) const
{
    if (rowIds.empty())
        return "<choose>";

    juce::StringArray texts;
    for (const int id : rowIds)
        texts.add (juce::String (listState->getIndexForRowId (id) + 1));

    return texts.joinIntoString (", ");
}

std::set<int> FollowRuleDropdown::getShownChoices() const
{
    return inSelectionMode() ? controller->getSelectedRandomChoices (getListType())
                             : listState->getRandomChoices (rowIndex);
}

// Takes a position but returns ids. With -1 no row matches the exclusion, so the result holds
// every row.
std::set<int> FollowRuleDropdown::allRowIdsExcept (int index) const
{
    std::set<int> ids;
    const int numRows = listState->getNumRows();

    for (int i = 0; i < numRows; ++i)
        if (i != index)
            ids.insert (listState->getRowId (i));

    return ids;
}

std::pair<int, int> FollowRuleDropdown::getEditedRange() const
{
    if (inSelectionMode())
    {
        // Several rows have no one range; the first selected row's stands for them.
        const auto& selected = controller->getSelection();
        // An empty selection falls back to rowIndex, since begin() of an empty set must not be
        // dereferenced.
        return selected.empty() ? listState->getRandomRange (rowIndex) : listState->getRandomRange (*selected.begin());
    }

    return listState->getRandomRange (rowIndex);
}

//==============================================================================
FollowRuleDropdown::Shown FollowRuleDropdown::getShown() const
{
    Shown shown;
    const bool selected = inSelectionMode();
    const auto list = getListType();
    int shownRule = rule;

    if (! (rowMode || ! selectionMode))
    {
        // Rows with different rules have no common argument either, so the result goes back with
        // only the label and the mixed flag.
        if (! controller->selectedShareFollowRule (list))
        {
            shown.label = "Mult.";
            shown.mixedRules = true;
            return shown;
        }

        shownRule = controller->getSelectedFollowRule (list);
    }

    shown.rule = shownRule;

    switch (shownRule)
    {
        case ruleNext:
            shown.label = "Next";
            break;

        case rulePrevious:
            shown.label = "Previous";
            break;

        case ruleJump:
            shown.label = listMode ? "Start at" : "Jump to";

            if (selected)
                shown.first = controller->selectedShareStepChoice (list)
                                  ? positionText (controller->getSelectedStepChoice (list))
                                  : juce::String ("Mult.");
            else
                shown.first = rowIdText (listState->getStepChoice (rowIndex));
            break;

        case ruleRange:
            shown.label = "Random";

            if (selected)
            {
                // A selection shows dashes even when its rows share a range; getEditedRange still
                // supplies a starting range for the menus.
                shown.first = "-";
                shown.second = "-";
            }
            else
            {
                const auto range = listState->getRandomRange (rowIndex);
                shown.first = rowIdText (range.first);
                shown.second = rowIdText (range.second);
            }
            break;

        case ruleChoice:
            shown.label = "Random";

            if (selected && ! controller->selectedShareRandomChoices (list))
                shown.first = "Mult.";
            else
                shown.first = choiceText (getShownChoices());
            break;

        case ruleRepeat:
        {
            shown.label = "Repeat";
            const auto repeats = selected ? controller->getSelectedStepRepeat (list) : listState->getStepRepeat (rowIndex);
            shown.first = juce::String (repeats) + (repeats == 1 ? " time" : " times");
            break;
        }

        default:
            break;
    }

    return shown;
}

void FollowRuleDropdown::paint (juce::Graphics& g)
{
    const float s = getScale();
    const auto white = layout->getColour ("ColourWhite");
    const auto whiteHover = layout->getColour ("ColourWhiteHover");

    // Row -1 means a list-level or selection control, which gets a dark plate behind the rule
    // name. Cells bound to a row are drawn without it.
    if (rowIndex == -1)
    {
        g.setColour (juce::Colour (0xff222222).withAlpha (0.6f));
        g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat().withWidth (85.0f * s), 2.0f);
    }

    g.setFont (qlw::Fonts::regular (15.0f, s));
    g.setColour (white);

    const auto shown = getShown();

    if (shown.mixedRules)
    {
        g.drawText (shown.label, getLocalBounds().translated (15, 0), juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText (shown.label, juce::Rectangle<int> ((int) (10.0f * s), 0, getWidth(), getHeight()),
                    juce::Justification::centredLeft, true);

        // The arguments start at 100 and 140 scaled pixels, inside the first and second click
        // zones of getZone. Move one and the other must follow, or clicks and hover miss the text.
        const int argumentX = (int) (100.0f * s);
        const int shownRule = shown.rule;

        auto drawArgument = [&] (const juce::String& text, int x, int width, bool hovered)
        {
            g.setColour (hovered ? whiteHover : white);
            g.drawText (text, juce::Rectangle<int> (x, 0, width, getHeight()), juce::Justification::centredLeft, true);
        };

        if (shownRule == ruleJump)
        {
            drawArgument (shown.first, argumentX, 100, hoverFirst);
        }
        else if (shownRule == ruleRange)
        {
            drawArgument (shown.first, argumentX, 100, hoverFirst);
            drawArgument (shown.second, (int) (140.0f * s), 100, hoverSecond);
        }
        else if (shownRule == ruleChoice || shownRule == ruleRepeat)
        {
            // Choice and repeat have a single argument that may run across both zones, so hovering
            // over either lights it. The width is held at 0 or more for a control narrower than
            // the argument's start.
            drawArgument (shown.first, argumentX, juce::jmax (0, getWidth() - argumentX), hoverFirst || hoverSecond);
        }
    }

    const float x = 67.0f * s;
    const float y = 12.5f * s;
    const float w = 10.0f * s;
    const float h = 5.0f * s;

    // The arrow is two strokes that overlap by a pixel at the tip so that they join. It ends at 77
    // scaled pixels, still inside the rule zone, and so shares its hover.
    g.setColour (hoverRule ? whiteHover : white);
    g.drawLine (x, y, x + w / 2.0f + 0.5f, y + h, 2.0f);
    g.drawLine (x + w / 2.0f - 0.5f, y + h, x + w, y, 2.0f);
}

//==============================================================================
void FollowRuleDropdown::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = getZone (e.position.x);
    hoverRule = zone == Zone::rule;
    hoverFirst = zone == Zone::first;
    hoverSecond = zone == Zone::second;
    repaint();
}

void FollowRuleDropdown::mouseExit (const juce::MouseEvent&)
{
    clearHover();
}

void FollowRuleDropdown::clearHover()
{
    hoverRule = hoverFirst = hoverSecond = false;
    repaint();
}

void FollowRuleDropdown::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still reports the released button in the modifiers of a mouseUp, so this test lets only
    // left clicks through.
    if (! e.mods.isLeftButtonDown())
        return;

    // In selection mode the stored rule may belong to a row bound earlier, so the menu is picked
    // by the selection's rule. Next and Previous have no argument, and a click beside them opens
    // nothing.
    const int effectiveRule = inSelectionMode() ? controller->getSelectedFollowRule (getListType()) : rule;
    const auto zone = getZone (e.position.x);

    if (zone == Zone::rule)
        showFollowRuleMenu();
    else if (effectiveRule == ruleJump)
    {
        if (zone == Zone::first)
            showStepChoiceMenu();
    }
    else if (effectiveRule == ruleRange)
        showRandomRangeMenus (e.x);
    else if (effectiveRule == ruleChoice)
        showRandomChoiceMenu();
    else if (effectiveRule == ruleRepeat)
        showRepeatMenu();
}

// Returns at once; apply runs later, on the message thread. The callers' lambdas hold a bare this,
// which is valid only because the pointer is checked before apply. It is checked again afterwards
// because the edit may itself rebuild the table and delete this cell.
void FollowRuleDropdown::showMenu (juce::PopupMenu menu, std::function<void (int, bool)> apply)
{
    menu.showMenuAsync (menuOptionsFor (*this, *controller),
                        [safeThis = juce::Component::SafePointer<FollowRuleDropdown> (this), apply] (int result)
                        {
                            // A table may have dropped this cell while the menu was open.
                            if (safeThis == nullptr)
                                return;

                            // Ctrl counts as it is when the choice arrives, not when the menu was
                            // opened. On macOS isCommandDown means the Command key.
                            if (result != 0)
                                apply (result, juce::ModifierKeys::getCurrentModifiers().isCommandDown());

                            if (safeThis != nullptr)
                                safeThis->clearHover();
                        });
}

//==============================================================================
juce::PopupMenu FollowRuleDropdown::buildFollowRuleMenu() const
{
    const bool selected = inSelectionMode();
    // Previous and Repeat are offered only for a row or a selection; a control with neither leaves
    // them out.
    const bool rowRulesOffered = rowIndex != -1 || selected;

    // Outside selection mode the current rule is ticked and cannot be chosen again.
    auto ruleItem = [&] (int ruleNumber, const juce::String& text)
    {
        const bool current = ! selected && rule == ruleNumber;
        return makeItem (firstRuleItem + ruleNumber, text, ! current, current);
    };

    juce::PopupMenu menu;
    menu.addItem (ruleItem (ruleNext, "Next"));

    if (rowRulesOffered)
        menu.addItem (ruleItem (rulePrevious, "Previous"));

    const bool listNode = rowIndex == -1 && ! selectionMode && ! rowMode;
    menu.addItem (ruleItem (ruleJump, listNode ? "Start at" : "Jump to"));

    if (rowRulesOffered)
        menu.addItem (ruleItem (ruleRepeat, "Repeat"));

    juce::PopupMenu random;
    random.addItem (ruleItem (ruleRange, "Range"));
    random.addItem (ruleItem (ruleChoice, "Choice"));

    // The shortcut needs a row to leave out, and is offered only while the row's rule isn't
    // already one of the random ones.
    if (rowIndex != -1 && rule != ruleRange && rule != ruleChoice)
        random.addItem (makeItem (allButThisRuleItem, "Choice (all but this)", true, false));

    menu.addSubMenu ("Random", random, true, nullptr, ! selected && (rule == ruleRange || rule == ruleChoice));
    return menu;
}

void FollowRuleDropdown::applyFollowRuleChoice (int itemId, bool ctrlHeld)
{
    // Also turns away 0, the result of a dismissed menu. Of the accepted ids, 103 becomes rule 3,
    // the random range, while 106 becomes rule 4 with the choices filled in below.
    if (itemId < firstRuleItem || itemId > allButThisRuleItem)
        return;

    const bool allButThis = itemId == allButThisRuleItem;
    const int newRule = allButThis ? ruleChoice : itemId - firstRuleItem;
    const auto list = getListType();

    if (ctrlHeld || inSelectionMode())
    {
        const bool toSelected = controller->hasMultipleSelection (list);
        controller->setFollowRuleForSelectedOrAll (newRule, list);

        if (allButThis)
        {
            // The rows that just took the rule choose among all rows but themselves.
            const int numRows = listState->getNumRows();

            // Without a multiple selection every row took the rule, so every row gets its set.
            // Each set differs: of four rows, the one at index 1 gets the ids at 0, 2 and 3.
            for (int i = 0; i < numRows; ++i)
                if (! toSelected || controller->isRowSelected (i, list))
                    listState->setRandomChoices (i, allRowIdsExcept (i));
        }
    }
    else
    {
        listState->setFollowRule (rowIndex, newRule);

        if (allButThis)
            listState->setRandomChoices (rowIndex, allRowIdsExcept (rowIndex));
    }
}

juce::PopupMenu FollowRuleDropdown::buildStepChoiceMenu() const
{
    juce::PopupMenu menu;
    const int numRows = listState->getNumRows();

    // These items carry the row id, not the position, so the chosen target stays the same row even
    // if rows move while the menu is open. The range and choice menus carry positions instead.
    for (int i = 0; i < numRows; ++i)
        menu.addItem (makeItem (listState->getRowId (i) + firstRowItem, juce::String (i + 1), true, false));

    return menu;
}

void FollowRuleDropdown::applyStepChoice (int itemId, bool ctrlHeld)
{
    if (itemId <= 0)
        return;

    const int rowId = itemId - firstRowItem;

    // Ctrl spreads the target only from a bound row. A list-level control, at row -1, writes its
    // own target even with Ctrl held.
    if ((ctrlHeld && rowIndex != -1) || inSelectionMode())
        controller->setStepChoiceForSelectedOrAll (rowId, getListType());
    else
        listState->setStepChoice (rowIndex, rowId);
}

juce::PopupMenu FollowRuleDropdown::buildRandomRangeMenu (bool startMenu) const
{
    juce::PopupMenu menu;
    const int numRows = listState->getNumRows();
    // The end menu begins one past the start: with the start at index 2 the first item is row 4.
    // If the start is the last row the menu is empty, and if its id is unknown the jmax below
    // keeps the loop from starting under 0.
    const int firstListed = startMenu ? 0 : listState->getIndexForRowId (getEditedRange().first) + 1;

    for (int i = juce::jmax (0, firstListed); i < numRows; ++i)
        menu.addItem (makeItem (i + firstRowItem, juce::String (i + 1), true, false));

    return menu;
}

void FollowRuleDropdown::applyRandomRangeChoice (bool startMenu, int itemId, bool ctrlHeld)
{
    const int chosen = itemId - firstRowItem;

    // The id is a position taken when the menu was built, so it is checked against the present row
    // count before it is turned into a row id.
    if (itemId <= 0 || chosen < 0 || chosen >= listState->getNumRows())
        return;

    // Both ends are edited together, so the untouched one is carried over. With 8 rows and the
    // range 2 to 4, choosing 6 as the start gives index 5, past index 3, and the end becomes index
    // 6, row 7. Choosing 8 caps the end at index 7, leaving a range of one row.
    auto range = getEditedRange();

    if (startMenu)
    {
        range.first = listState->getRowId (chosen);

        // The range never ends before it starts: the end follows a start moved past it.
        if (chosen > listState->getIndexForRowId (range.second))
            range.second = listState->getRowId (juce::jmin (chosen + 1, listState->getNumRows() - 1));
    }
    else
    {
        range.second = listState->getRowId (chosen);
    }

    // Several selected rows take the range through the Controller, never the list
    // node's own range, which is the list-level rule's and not theirs.
    if ((ctrlHeld && rowIndex != -1) || inSelectionMode())
        controller->setRandomRangeForSelectedOrAll (range, getListType());
    else
        listState->setRandomRange (rowIndex, range);
}

juce::PopupMenu FollowRuleDropdown::buildRandomChoiceMenu() const
{
    juce::PopupMenu menu;
    const auto current = getShownChoices();
    const int numRows = listState->getNumRows();

    for (int i = 0; i < numRows; ++i)
        menu.addItem (makeItem (i + firstRowItem, juce::String (i + 1), true,
                                current.count (listState->getRowId (i)) > 0));

    // These entries work from a bound row, so a control at row -1 lists only the rows.
    if (rowIndex != -1)
    {
        menu.addSeparator();
        menu.addItem (makeItem (allButThisItem, "All but this", true, false));
        menu.addItem (makeItem (copyChoicesItem, "Copy choices", true, false));
        menu.addItem (makeItem (pasteChoicesItem, "Paste choices", controller->hasCopiedRandomChoices(), false));
    }

    return menu;
}

void FollowRuleDropdown::applyRandomChoice (int itemId, bool ctrlHeld)
{
    const auto list = getListType();

    if (itemId == allButThisItem)
    {
        const auto others = allRowIdsExcept (rowIndex);

        if (ctrlHeld)
            controller->setRandomChoicesForSelectedOrAll (others, list);
        else
            listState->setRandomChoices (rowIndex, others);
    }
    else if (itemId == copyChoicesItem)
    {
        controller->copyRandomChoices (rowIndex, list);
    }
    else if (itemId == pasteChoicesItem)
    {
        controller->pasteRandomChoices (rowIndex, ctrlHeld, list);
    }
    else if (itemId >= firstRowItem && itemId - firstRowItem < listState->getNumRows())
    {
        auto choices = getShownChoices();
        const int rowId = listState->getRowId (itemId - firstRowItem);

        // A choice toggles: insert reports false when the id was already in the set, and the id is
        // then removed. Removing the last one leaves an empty set, shown as "<choose>".
        if (! choices.insert (rowId).second)
            choices.erase (rowId);

        if ((ctrlHeld && rowIndex != -1) || inSelectionMode())
            controller->setRandomChoicesForSelectedOrAll (choices, list);
        else
            listState->setRandomChoices (rowIndex, choices);
    }
}

juce::PopupMenu FollowRuleDropdown::buildRepeatMenu() const
{
    const int current = inSelectionMode() ? controller->getSelectedStepRepeat (getListType())
                                          : listState->getStepRepeat (rowIndex);
    juce::PopupMenu menu;

    // Ids run from 101 to 116 for 1 to 16 repeats. The current count is ticked and disabled; a
    // count above 16 leaves nothing ticked.
    for (int count = 1; count <= maxRepeatFromMenu; ++count)
        menu.addItem (makeItem (firstRuleItem + count, juce::String (count), count != current, count == current));

    return menu;
}

void FollowRuleDropdown::applyRepeatChoice (int itemId)
{
    if (itemId <= firstRuleItem)
        return;

    const int count = itemId - firstRuleItem;

    if (inSelectionMode())
    {
        // The selection's positions belong to one list. If that is not this control's list, they
        // would name the wrong rows here, so nothing is written.
        if (controller->getSelectedListType() != getListType())
            return;

        const auto selected = controller->getSelection(); // a copy: each write broadcasts

        for (const int index : selected)
            listState->setStepRepeat (index, count);
    }
    else
    {
        listState->setStepRepeat (rowIndex, count);
    }
}

//==============================================================================
void FollowRuleDropdown::showFollowRuleMenu()
{
    showMenu (buildFollowRuleMenu(), [this] (int id, bool ctrl) { applyFollowRuleChoice (id, ctrl); });
}

void FollowRuleDropdown::showStepChoiceMenu()
{
    showMenu (buildStepChoiceMenu(), [this] (int id, bool ctrl) { applyStepChoice (id, ctrl); });
}

void FollowRuleDropdown::showRandomRangeMenus (int x)
{
    // Uses the same boundary as getZone, so a click on the first number edits the start and one
    // further right edits the end. The flag is captured so that the choice is applied to the end
    // its menu was built for.
    const bool startMenu = (float) x < 130.0f * getScale();
    showMenu (buildRandomRangeMenu (startMenu),
              [this, startMenu] (int id, bool ctrl) { applyRandomRangeChoice (startMenu, id, ctrl); });
}

void FollowRuleDropdown::showRandomChoiceMenu()
{
    showMenu (buildRandomChoiceMenu(), [this] (int id, bool ctrl) { applyRandomChoice (id, ctrl); });
}

void FollowRuleDropdown::showRepeatMenu()
{
    showMenu (buildRepeatMenu(), [this] (int id, bool) { applyRepeatChoice (id); });
}

} // namespace vxm
