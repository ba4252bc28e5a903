#include "ui/lists/EnvTypeCell.h"

#include "model/Controller.h"
#include "plugin/PluginProcessor.h"
#include "qlw/utility/Fonts.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
EnvTypeCell::EnvTypeCell (Controller* controllerToUse) : controller (controllerToUse) {}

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

void EnvTypeCell::handleMenuResult (int result)
{
    if (result == fixedLengthId)
        controller->setAmplitudeFixedLength (boundRow, true);
    else if (result == freeTimeId)
        controller->setAmplitudeFixedLength (boundRow, false);
}

void EnvTypeCell::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    buildMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                               [safe = juce::Component::SafePointer<EnvTypeCell> (this)] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->handleMenuResult (result);
                               });
}

void EnvTypeCell::paint (juce::Graphics& g)
{
    g.setFont (qlw::Fonts::regular().withHeight (15.0f * (float) controller->getUIScale()));
    g.setColour (layout->getColour (isMouseOver (false) ? "ColourWhiteHover" : "ColourWhite"));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vxm
