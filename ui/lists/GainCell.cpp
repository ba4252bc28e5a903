#include "ui/lists/GainCell.h"

#include "model/Controller.h"
#include "qlw/utility/SignedText.h"
#include "ui/lists/ValueCellLayout.h"

namespace vxm
{
GainCell::GainCell (Controller* controllerToUse) : controller (controllerToUse)
{
    input.setRange (-24.0f, 6.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (0.01f);
    input.getValue = [this] { return (float) controller->getGain (boundRow, source); };
    input.setValue = [this] (float decibels) { controller->setGain (boundRow, source, (double) decibels); };
    input.textFromValue = textFromGain;
    input.valueFromText = gainFromText;
    input.onDragStart = [this] { controller->getUndo().suspended = true; };
    input.onDragEnd = [this] { controller->getUndo().suspended = false; };
    addAndMakeVisible (input);
}

void GainCell::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    input.setColours (normal, highlighted, disabled);
}

juce::String GainCell::textFromGain (float decibels)
{
    return qlw::signedWithDecimals (decibels, 1, true) + "dB";
}

float GainCell::gainFromText (const juce::String& text)
{
    return text.retainCharacters (".01234567890-").getFloatValue();
}

void GainCell::resized()
{
    placeScaledInput (input, getLocalBounds(), controller->getUIScale(), 10);
}

} // namespace vxm
