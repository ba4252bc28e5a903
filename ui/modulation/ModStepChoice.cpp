/*
 * Draws the chosen step's number and passes a left click on to onClick. The owner sets step and
 * listState and then repaints, as the text is worked out from both at each paint.
 */
#include "ui/modulation/ModStepChoice.h"

#include "model/Controller.h"
#include "model/ListStateBase.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
ModStepChoice::ModStepChoice (Controller* controllerToUse) : controller (controllerToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::String ModStepChoice::getText() const
{
    // An id found at index 2 reads "Step: 3".
    const int index = (step != -1 && listState != nullptr) ? listState->getIndexForRowId (step) : -1;
    return "Step: " + (index >= 0 ? juce::String (index + 1) : juce::String ("-"));
}

void ModStepChoice::paint (juce::Graphics& g)
{
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (20.0f, controller->getUIScale()));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centredLeft, true);
}

void ModStepChoice::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

} // namespace vxm
