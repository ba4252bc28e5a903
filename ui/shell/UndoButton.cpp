/*
 * Offers one undo step and shows whether there is one to take. No state is cached: paint and
 * mouseUp each ask the controller, and a change broadcast merely requests a repaint.
 */
#include "ui/shell/UndoButton.h"

#include "qlw/graphics/Contrast.h"
#include "qlw/utility/Fonts.h"

namespace vxm
{
UndoButton::UndoButton (Controller* c)
    : controller (c)
{
    setRepaintsOnMouseActivity (true);
}

UndoButton::~UndoButton() = default;

void UndoButton::paint (juce::Graphics& g)
{
    juce::Colour fill { 0xff444444 };
    // Grey until the first edit: dimmed, yet still readable on the button.
    auto text = qlw::dimmedTextColour (layout->getColour ("ColourWhite"), fill, qlw::dimmedTextContrast);

    if (controller->canUndo())
    {
        fill = juce::Colour (0xffefa521);
        if (isMouseOver())
            fill = fill.brighter (0.4f);
        text = juce::Colours::black;
    }

    g.setColour (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (text);
    g.setFont (qlw::Fonts::regular (28.0f, controller->getUIScale()));
    g.drawText ("Undo", getLocalBounds(), juce::Justification::centred, true);
}

void UndoButton::mouseUp (const juce::MouseEvent& e)
{
    // Asked again here, so a click on the grey button neither undoes nor calls onUndone.
    if (! e.mods.isLeftButtonDown() || ! controller->canUndo())
        return;

    // The undo call comes first, so onUndone runs only after it has returned.
    controller->undo();
    if (onUndone != nullptr)
        onUndone();
}

void UndoButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

} // namespace vxm
