/*
 * Shows and sets the fixed-length flag of an amplitude row through the controller.
 */
#include "ui/lists/EnvTypeCell.h"

#include "model/Controller.h"

namespace vxm
{
juce::String EnvTypeCell::getText() const
{
    return controller->getAmplitudeFixedLength (boundRow) ? "Fixed" : "Free";
}

juce::PopupMenu EnvTypeCell::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (fixedLengthId, "Fixed length");
    menu.addItem (freeTimeId, "Free time");
    return menu;
}

// Each id is tested by name, so the 0 of a dismissed menu matches neither branch and leaves the
// row alone.
void EnvTypeCell::handleMenuResult (int result)
{
    if (result == fixedLengthId)
        controller->setAmplitudeFixedLength (boundRow, true);
    else if (result == freeTimeId)
        controller->setAmplitudeFixedLength (boundRow, false);
}

} // namespace vxm
