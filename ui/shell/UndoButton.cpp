#include "ui/shell/UndoButton.h"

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
    juce::Colour text = layout->getColour ("ColourUILines");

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
    g.setFont (g.getCurrentFont().withHeight (28.0f * controller->getUIScale()));
    g.drawText ("Undo", getLocalBounds(), juce::Justification::centred, true);
}

void UndoButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! controller->canUndo())
        return;

    controller->undo();
    if (onUndone != nullptr)
        onUndone();
}

void UndoButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

} // namespace vxm
