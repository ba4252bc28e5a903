/*
 * Answers the table's questions about a step list: how many rows, how they are painted, what
 * clicks and drags do and which component a cell gets. Row colours, selection and counts are asked
 * of the Controller and the list state at every call; between calls it remembers the hovered row
 * and the anchor row. A click changes the selection through the Controller and then repaints the
 * owner, so the next paint reads the new state back.
 */
#include "ui/lists/StepListModel.h"

#include "model/Controller.h"
#include "model/ListStateBase.h"
#include "qlw/utility/Fonts.h"
#include "ui/lists/StepList.h"
#include "ui/shell/FollowRuleDropdown.h"

namespace vxm
{
StepListModel::StepListModel (StepList& ownerList) : owner (ownerList) {}

Controller& StepListModel::getController() noexcept
{
    return owner.getController();
}

int StepListModel::getNumRows()
{
    return owner.getListState().getNumRows();
}

juce::Colour StepListModel::brightenRow (juce::Colour colour, float amount)
{
    // Divides the distance to white by 1 + amount, so a channel can't pass 255: 55 at amount 0.1
    // gives 255 - 200 / 1.1, cut to 73.
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

float StepListModel::getRowBrightening (int row) const
{
    // Hover is tested first, so it replaces the stripe's brightening and doesn't add to it.
    if (row == hoverRow)
        return 0.1f;
    return row % 2 == 1 ? 0.0f : 0.05f;
}

void StepListModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool)
{
    auto& controller = owner.getController();
    const auto listType = owner.getListType();
    const auto colour = controller.getRowColour (row, listType);

    g.fillAll (brightenRow (colour, getRowBrightening (row)));

    juce::ignoreUnused (width);

    if (! controller.isRowSelected (row, listType))
        return;

    // The 1 is a column id, not a position; paintCell() draws the step number in the same column.
    const int numberWidth = owner.getTable().getHeader().getColumnWidth (1);
    const auto orange = juce::Colour (0xFFEFA521);
    const auto darkOrange = juce::Colour ((juce::uint8) (orange.getRed() / 1.4f), (juce::uint8) (orange.getGreen() / 1.4f),
                                          (juce::uint8) (orange.getBlue() / 1.4f), orange.getAlpha());
    g.setColour (darkOrange);
    g.fillRect (0, 0, numberWidth, height);

    const float diameter = 4.0f * (float) controller.getUIScale();
    g.setColour (layout->getColour ("ColourWhite"));
    // The dot ends one diameter short of the column's right edge: at scale 1 and width 30 it spans
    // x 22 to 26.
    g.fillEllipse ((float) numberWidth - 2.0f * diameter, (float) height / 2.0f - diameter / 1.99f, diameter, diameter);
}

void StepListModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // The table may ask for rows past the end of the list, so the row is checked before it is
    // used.
    if (row >= getNumRows() || columnId != 1)
        return;

    g.setFont (qlw::Fonts::regular (15.0f, (float) owner.getController().getUIScale()));
    g.setColour (owner.getStepNumberColour (row));
    g.drawText (juce::String (row + 1), 0, 0, width, height, juce::Justification::centred, true);
}

void StepListModel::cellClicked (int row, int, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    auto& controller = owner.getController();
    const auto listType = owner.getListType();

    if (e.mods.isCommandDown())
        controller.toggleRowSelection (row, listType);
    else if (e.mods.isShiftDown())
    {
        // The range includes both ends and runs either way: anchor 5 and a click on 2 select rows
        // 2 to 5. With no anchor, or one past the end after rows were removed, nothing is
        // selected.
        if (anchorRow != -1 && anchorRow < getNumRows())
            for (int i = juce::jmin (anchorRow, row); i <= juce::jmax (anchorRow, row); ++i)
                controller.selectRow (i, listType, false);
    }
    else
    {
        controller.selectRow (row, listType, true);
        // A plain click moves the preview step only when one is already set; it never starts one.
        if (owner.hasPreviewStep() && owner.getPreviewStep() != -1)
            owner.setPreviewStep (row);
    }

    // Every kind of left click moves the anchor, so a second Shift-click ranges from the first
    // one's row.
    anchorRow = row;
    owner.repaint();
}

void StepListModel::cellDoubleClicked (int row, int, const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        owner.editRow (row);
}

void StepListModel::backgroundClicked (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() == 2)
        owner.addRow (-1);
}

juce::var StepListModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // One row moves per drop; a lone row may only be copied.
    if (rows.isEmpty() || (getNumRows() == 1 && ! juce::ModifierKeys::currentModifiers.isShiftDown()))
        return {};
    // The lowest selected row stands for the drag; the empty var above means no drag starts.
    return rows[0];
}

int StepListModel::getColumnAutoSizeWidth (int columnId)
{
    return owner.getColumnAutoSizeWidth (columnId);
}

juce::Component* StepListModel::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (auto* column = owner.findColumn (columnId); column != nullptr && column->makeCell != nullptr)
        return column->makeCell (*this, row, existing);

    // Painted columns and columns the table doesn't hold have no component.
    delete existing;
    // The table drops its pointer to the old component in favour of the returned one, so
    // `existing` must be deleted here or it would leak.
    return nullptr;
}

bool StepListModel::setHoverRow (int row)
{
    if (row == hoverRow)
        return false;
    hoverRow = row;
    return true;
}

juce::Component* StepListModel::followRuleCell (int row, juce::Component* existing)
{
    auto* dropdown = reuseOrMake<FollowRuleDropdown> (existing, &owner.getController(), &owner.getListState(),
                                                      (int) owner.getListType());
    // Row and rule are set on every call, because a reused dropdown may have been showing another
    // row.
    dropdown->setRowId (row);
    dropdown->setFollowRule (owner.getListState().getFollowRule (row));
    return dropdown;
}

} // namespace vxm
