/*
 * Handles the click and the drawing for cells that offer a menu, leaving the word, the menu items
 * and the effect of a choice to the derived class.
 */
#include "ui/lists/ChoiceCell.h"

#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
ChoiceCell::ChoiceCell (Controller* controllerToUse) : controller (controllerToUse) {}

void ChoiceCell::mouseUp (const juce::MouseEvent& e)
{
    // The right button belongs to the list's row menu.
    if (! e.mods.isLeftButtonDown())
        return;

    // The menu returns at once and answers later, when the list may have deleted this cell; the
    // safe pointer is then null and the choice is dropped.
    buildMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                               [safe = juce::Component::SafePointer<ChoiceCell> (this)] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->handleMenuResult (result);
                               });
}

void ChoiceCell::paint (juce::Graphics& g)
{
    g.setFont (qlw::Fonts::regular (15.0f, (float) controller->getUIScale()));
    g.setColour (layout->getColour (isMouseOver (false) ? "ColourWhiteHover" : "ColourWhite"));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vxm
