#pragma once

#include "model/Controller.h"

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

} // namespace vxm
