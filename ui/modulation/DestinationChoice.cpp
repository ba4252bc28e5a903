/*
 * Draws a destination's short name, cut with an ellipsis when it is too long, and reports a left
 * click through onClick.
 */
#include "ui/modulation/DestinationChoice.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "ui/modulation/DestinationCatalogue.h"

namespace vxm
{
DestinationChoice::DestinationChoice (Controller* controllerToUse) : controller (controllerToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DestinationChoice::paint (juce::Graphics& g)
{
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (16.0f, controller->getUIScale()));
    g.drawText (DestinationCatalogue::getText (destination), getLocalBounds(), juce::Justification::centredLeft, true);
}

void DestinationChoice::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still lists the released button in mouseUp's modifiers, so left clicks pass and right
    // clicks do not.
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

} // namespace vxm
