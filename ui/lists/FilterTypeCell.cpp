/*
 * Maps a filter row's stored type to a short word and to a menu id, and a chosen id back to the
 * type.
 */
#include "ui/lists/FilterTypeCell.h"

#include "model/Controller.h"

namespace vxm
{
juce::String FilterTypeCell::textForType (int filterType)
{
    switch (filterType)
    {
        case 0: return "None";
        case 1: return "LP";
        case 2: return "BP";
        case 3: return "HP";
        default: return {};
    }
}

juce::String FilterTypeCell::getText() const
{
    return textForType (controller->getFilterType (boundRow));
}

juce::PopupMenu FilterTypeCell::buildMenu() const
{
    const int current = controller->getFilterType (boundRow);
    juce::PopupMenu menu;
    int filterType = 0;
    // The order of the names is the stored numbering and must agree with textForType. With type 2
    // stored, "Band Pass" gets id 3, ticked and disabled.
    for (const auto* name : { "None", "Low Pass", "Band Pass", "High Pass" })
    {
        const bool isCurrent = filterType == current;
        menu.addItem (noneId + filterType, name, ! isCurrent, isCurrent);
        ++filterType;
    }
    return menu;
}

void FilterTypeCell::handleMenuResult (int result)
{
    // The range check drops the 0 of a dismissed menu; id 4 stores type 3.
    if (result >= noneId && result <= highPassId)
        controller->getFilterListState().setFilterType (boundRow, result - noneId);
}

} // namespace vxm
