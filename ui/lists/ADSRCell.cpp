#include "ui/lists/ADSRCell.h"

#include "model/Controller.h"
#include "ui/lists/PercentText.h"
#include "ui/lists/ValueCellLayout.h"

namespace vxm
{
ADSRCell::ADSRCell (Controller* controllerToUse, SelectionModel::ListType type) : controller (controllerToUse)
{
    input.setInterval (0.001f);
    input.setDragSensitivity (66.0f);
    input.textFromValue = textFromAmount;
    input.valueFromText = amountFromText;
    input.onDragStart = [this] { controller->getUndo().suspended = true; };
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };

    if (type == SelectionModel::filter)
    {
        input.setRange (-1.0f, 1.0f);
        input.setDefaultValue (0.0f);
        input.getValue = [this] { return (float) controller->getFilterEnvAmount (boundRow); };
        input.setValue = [this] (float amount) { controller->setFilterEnvAmount (boundRow, (double) amount); };
        input.setDragSensitivity (1.0f);
    }
    else if (type == SelectionModel::pitch)
    {
        input.setRange (-1.0f, 1.0f);
        input.setDefaultValue (0.0f);
        input.getValue = [this] { return (float) controller->getPitchEnvAmount (boundRow); };
        input.setValue = [this] (float amount) { controller->setPitchEnvAmount (boundRow, (double) amount); };
    }

    addAndMakeVisible (input);
}

void ADSRCell::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    input.setColours (normal, highlighted, disabled);
}

juce::String ADSRCell::textFromAmount (float amount)
{
    return wholePercentText (amount * 100.0f);
}

float ADSRCell::amountFromText (const juce::String& text)
{
    return text.getFloatValue() / 100.0f;
}

void ADSRCell::resized()
{
    placeScaledInput (input, getLocalBounds(), controller->getUIScale(), 20);
}

} // namespace vxm
