#pragma once

#include "model/Controller.h"
#include "ui/lists/ValueCell.h"

namespace vxm
{
/** What a sample value cell bound to the selection shows: the lowest value of
    the selected sample rows when several are selected, else the first row's
    (the row a selection-wide write reaches first, as it then writes every row). */
template <typename ReadRow>
double lowestSelectedValue (const Controller& controller, ReadRow readRow)
{
    // Above every tune and tempo a cell can hold.
    constexpr double none = 1000.0;
    double lowest = none;

    if (controller.hasMultipleSelection (SelectionModel::samples))
    {
        // A copy: reading must not see the selection change under it.
        const auto selected = controller.getSelection();
        for (const int row : selected)
            lowest = juce::jmin (lowest, readRow (row));
    }

    return lowest >= none ? readRow (0) : lowest;
}

/** False while several sample rows are selected and they differ in the value
    `readRow` gives; a cell then shows "Mult." instead of one row's value. */
template <typename ReadRow>
bool selectedRowsShare (const Controller& controller, ReadRow readRow)
{
    if (! controller.hasMultipleSelection (SelectionModel::samples))
        return true;

    const auto selected = controller.getSelection();
    if (selected.empty())
        return true;

    const auto first = readRow (*selected.begin());
    for (const int row : selected)
        if (! juce::approximatelyEqual (readRow (row), first))
            return false;
    return true;
}

/** Binds a sample cell's box to its row, or with row -1 to the selection: the
    box then shows `lowestSelectedValue` and writes the selected rows, or every
    row when none is selected. */
inline void bindToSampleRowOrSelection (ValueCell& cell, Controller& controller, double (Controller::*read) (int) const,
                                        void (Controller::*writeRow) (int, double),
                                        void (Controller::*writeSelection) (double))
{
    cell.getInput().getValue = [&cell, &controller, read]
    {
        if (cell.getRowId() != -1)
            return (float) (controller.*read) (cell.getRowId());
        return (float) lowestSelectedValue (controller, [&controller, read] (int row) { return (controller.*read) (row); });
    };
    cell.getInput().setValue = [&cell, &controller, writeRow, writeSelection] (float value)
    {
        if (cell.getRowId() == -1)
            (controller.*writeSelection) ((double) value);
        else
            (controller.*writeRow) (cell.getRowId(), (double) value);
    };
}

} // namespace vxm
