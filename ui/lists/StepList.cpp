/*
 * Runs a step table for a concrete list, which supplies the state, the model and a Description of
 * Controller calls, adds its columns and then calls finishConstruction(). From then on, state and
 * navigation changes arrive in changeListenerCallback() and refresh the cells, while menu choices
 * and drops go out to the Controller or the list state. Row numbers link the two directions, with
 * -1 meaning no row. A derived destructor has to call detachModel() itself, because the model is
 * its own member.
 */
#include "ui/lists/StepList.h"

#include "model/Controller.h"
#include "model/ListStateBase.h"
#include "ui/lists/StepListModel.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
const char* const colourNames[] = { "Default", "Red", "Orange", "Yellow", "Green", "Blue", "Indigo", "Violet", "White" };
constexpr int dragThreshold = 4;
}

StepList::StepList (Controller* controllerToUse, ListStateBase& state, SelectionModel::ListType type,
                    const Description& descriptionToUse, StepListModel& modelToUse)
    : ListBase (controllerToUse), listState (state), listType (type), description (descriptionToUse), model (modelToUse)
{
    addAndMakeVisible (table);
    table.setLookAndFeel (&bodyLookAndFeel);
    headerLookAndFeel = std::make_unique<TableHeaderLookAndFeel> (controller, (int) listType);
}

void StepList::finishConstruction (bool followController)
{
    // The model is the derived list's member, complete only from here on.
    table.setModel (&model);
    table.getHeader().setPopupMenuActive (false);
    table.getHeader().setLookAndFeel (headerLookAndFeel.get());

    // Hover, the row menu and drags are seen over every cell, components included.
    table.addMouseListener (this, true);
    // Arrow keys and Delete belong to the editor, which hands them to the Controller.
    table.setWantsKeyboardFocus (false);

    // Subscribing waits until the model is set, since a notification ends in
    // table.updateContent(), which asks the model for rows and cells.
    listState.addListenerAndNotify (this);
    controller->navigationBroadcaster.addChangeListener (this);
    if (followController)
        controller->addChangeListener (this);
}

void StepList::detachModel()
{
    // Dropping the model moves the viewport; the owner's scroll callback may
    // name components that are already gone.
    table.onScroll = nullptr;
    table.setModel (nullptr);
}

StepList::~StepList()
{
    // Harmless after a derived destructor's own call: both pointers are simply set to null again.
    detachModel();
    listState.removeChangeListener (this);
    controller->navigationBroadcaster.removeChangeListener (this);
    // Also runs for lists built with followController false; removing a listener that was not
    // added does nothing.
    controller->removeChangeListener (this);
    table.removeMouseListener (this);
    // The table belongs to ListBase and outlives headerLookAndFeel, so its header must not keep
    // pointing there.
    table.getHeader().setLookAndFeel (nullptr);
    table.setLookAndFeel (nullptr);
}

void StepList::addColumn (int id, const juce::String& title, int width, bool centred)
{
    // Minimum width 10, no maximum. Passing these flags in place of JUCE's defaults leaves columns
    // the user cannot resize, drag or sort.
    table.getHeader().addColumn (title, id, width, 10, -1,
                                 juce::TableHeaderComponent::visible
                                     | (centred ? TableHeaderLookAndFeel::centredTitle : 0));
}

void StepList::addColumns (std::initializer_list<Column> columnsToAdd)
{
    for (const auto& column : columnsToAdd)
    {
        addColumn (column.id, column.title, column.width, column.centred);
        columns.push_back (column);
    }
}

const StepList::Column* StepList::findColumn (int columnId) const
{
    for (const auto& column : columns)
        if (column.id == columnId)
            return &column;
    return nullptr;
}

// The fitted width is given at scale 1 and truncated after scaling: 70 at scale 1.5 gives 105. An
// unknown column gives 0, which resized() takes as "leave the width alone".
int StepList::getColumnAutoSizeWidth (int columnId) const
{
    const double scale = controller->getUIScale();
    if (auto* column = findColumn (columnId))
        return (int) (column->autoSizeWidth * scale);
    return 0;
}

void StepList::addRow (int insertIndex)
{
    // A null entry in the description switches the action off; the sample list has no addRow, for
    // example.
    if (description.addRow != nullptr)
        (controller->*description.addRow) (insertIndex);
}

void StepList::removeRow (int index)
{
    if (description.removeRow != nullptr)
        (controller->*description.removeRow) (index);
}

void StepList::editRow (int index)
{
    if (description.editRow != nullptr)
        (controller->*description.editRow) (index);
}

int StepList::getPreviewStep() const
{
    return hasPreviewStep() ? (controller->*description.getPreviewStep)() : -1;
}

void StepList::setPreviewStep (int row)
{
    if (description.setPreviewStep != nullptr)
        (controller->*description.setPreviewStep) (row);
}

juce::Colour StepList::getStepNumberColour (int row) const
{
    const bool black = description.blackNumbersWhenSelected && controller->isRowSelected (row, listType);
    return layout->getColour (black ? "ColourBlack" : "ColourWhite");
}

void StepList::resized()
{
    table.setBounds (getLocalBounds());

    auto& header = table.getHeader();
    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        const int id = header.getColumnIdOfIndex (i, true);
        // Asked of the model, not of this class, so that a list's model can work out a width of
        // its own, as the sample list does for its names.
        const int width = model.getColumnAutoSizeWidth (id);
        if (width > 0)
            header.setColumnWidth (id, width);
    }
}

int StepList::getRowAt (juce::Point<int> positionInList) const
{
    const auto inTable = positionInList - table.getPosition();
    return table.getRowContainingPosition (inTable.x, inTable.y);
}

void StepList::mouseMove (const juce::MouseEvent& e)
{
    // The listener also hears the header's events; they are skipped so that the header never sets
    // a hover row.
    if (e.eventComponent == &table.getHeader() || table.getHeader().isParentOf (e.eventComponent))
        return;

    // The event's position is relative to whichever cell component it hit, so it is converted to
    // list coordinates before the row lookup.
    if (model.setHoverRow (getRowAt (e.getEventRelativeTo (this).getPosition())))
        repaint();
}

void StepList::mouseExit (const juce::MouseEvent&)
{
    model.setHoverRow (-1);
    repaint();
}

void StepList::mouseDrag (const juce::MouseEvent& e)
{
    // A click that wobbles by up to 3 pixels does not count as a drag.
    if (e.getDistanceFromDragStart() >= dragThreshold)
        bodyLookAndFeel.dragging = true;
}

void StepList::mouseUp (const juce::MouseEvent& e)
{
    bodyLookAndFeel.dragging = false;

    if (! e.mods.isPopupMenu())
        return;

    const auto inList = e.getEventRelativeTo (this).getPosition();
    const int row = getRowAt (inList);
    const auto atPointer = juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (inList));

    auto menu = buildRowMenu (row);
    // An empty menu is how buildRowMenu() declines, as the sample list does below its rows.
    if (menu.getNumItems() == 0)
        return;

    menu.showMenuAsync (
        juce::PopupMenu::Options()
            .withDeletionCheck (*this)
            .withTargetComponent (this)
            .withParentComponent (getEditorWindow (*controller))
            .withTargetScreenArea (atPointer),
        [safe = juce::Component::SafePointer<StepList> (this), row] (int result)
        {
            // The menu is asynchronous: the list may be gone by the time a choice arrives, and row
            // is still the number it had when the menu opened.
            if (safe != nullptr)
                safe->handleRowMenuResult (result, row);
        });
}

juce::PopupMenu StepList::buildRowMenu (int row) const
{
    juce::PopupMenu menu;
    menu.addItem (addRowId, "Add row");
    // Shown disabled when only one row is left, so this menu cannot empty the list.
    if (row != -1)
        menu.addItem (removeRowId, "Remove row", listState.getNumRows() > 1);

    menu.addSubMenu ("Colours", buildColourMenu());
    return menu;
}

juce::PopupMenu StepList::buildColourMenu()
{
    static_assert (std::size (colourNames) == numRowColours);
    juce::PopupMenu colours;
    // The item id carries the colour index: firstColourId + 3 is Yellow, and handleRowMenuResult()
    // subtracts firstColourId to get 3 back.
    for (int i = 0; i < numRowColours; ++i)
        colours.addItem (firstColourId + i, colourNames[i]);
    return colours;
}

void StepList::handleRowMenuResult (int result, int row)
{
    if (result == addRowId)
        addRow (row);
    else if (result == removeRowId)
        removeRow (row);
    else if (result >= firstColourId && result < firstColourId + (int) std::size (colourNames))
    {
        const int colour = result - firstColourId;
        // Without a multiple selection the colour goes to the row the menu was opened on, whether
        // or not it is the selected one.
        if (controller->hasMultipleSelection (listType))
            controller->setColourForSelectedOrAll (colour, listType);
        else
            controller->setRowColour (row, listType, colour);
    }

    // Adding or removing shifts the rows, so a remembered anchor number could now name a different
    // row.
    model.setAnchorRow (-1);
    table.updateContent();
}

void StepList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Navigation is shared between lists, so only the list whose type is selected scrolls; a
    // negative result means there is no single row to show.
    if (source == &controller->navigationBroadcaster && controller->getSelectedListType() == listType)
    {
        const int selected = controller->getSingleSelected (listType);
        if (selected >= 0)
            table.scrollToEnsureRowIsOnscreen (selected);
    }

    // Cells are rebound by row number here, so after a move, duplicate or
    // remove every cell names the row it now sits on.
    table.updateContent();
    repaint();
}

bool StepList::isInterestedInDragSource (const SourceDetails& details)
{
    // Refusing drags from other tables lets itemDropped() read the description as a row number of
    // this list.
    return details.sourceComponent.get() == &table;
}

void StepList::itemDropped (const SourceDetails& details)
{
    // localPosition is already relative to this list, as getRowAt() expects; a drop below the last
    // row gives -1.
    const int target = getRowAt (details.localPosition);
    const int source = (int) details.description;

    if (juce::ModifierKeys::currentModifiers.isShiftDown())
        listState.duplicateRow (source, target);
    else
        listState.moveRow (source, target);

    table.updateContent();
    // After a drop below the rows the last row is selected: with 6 rows afterwards, that is index
    // 5. The count is read after the move or copy, so a row just added is included.
    controller->selectRow (target == -1 ? listState.getNumRows() - 1 : target, listType, true);
}

} // namespace vxm
