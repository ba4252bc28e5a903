#include "ui/sample/BPMCell.h"

#include "model/Controller.h"
#include "ui/lists/ValueCellLayout.h"
#include "ui/sample/LowestSelectedValue.h"

namespace vxm
{
BPMCell::BPMCell (Controller* controllerToUse) : controller (controllerToUse)
{
    input.setRange (32.0f, 320.0f);
    input.setDefaultValue (145.0f);
    input.setInterval (1.0f);
    input.getValue = [this]
    {
        if (boundRow != -1)
            return (float) controller->getBpm (boundRow);
        return (float) lowestSelectedValue (*controller, [this] (int row) { return controller->getBpm (row); });
    };
    input.setValue = [this] (float bpm)
    {
        if (boundRow == -1)
            controller->setBpmForSelectedOrAll ((double) bpm);
        else
            controller->setBpm (boundRow, (double) bpm);
    };
    input.textFromValue = textFromBpm;
    input.valueFromText = bpmFromText;
    addAndMakeVisible (input);
    input.refresh();
    // No snapshot may catch a half-finished gesture.
    input.onDragStart = [this] { controller->getUndo().suspended = true; };
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };
}

void BPMCell::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    input.setColours (normal, highlighted, disabled);
    input.repaint();
}

juce::String BPMCell::textFromBpm (float bpm)
{
    return juce::String (bpm, 1);
}

float BPMCell::bpmFromText (const juce::String& text)
{
    return text.getFloatValue();
}

void BPMCell::resized()
{
    placeScaledInput (input, getLocalBounds(), controller->getUIScale(), 20);
}

} // namespace vxm
