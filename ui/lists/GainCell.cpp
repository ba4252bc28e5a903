/*
 * Connects a value box to a row's gain in decibels; the list source is passed along with the row
 * on each read and write, so one cell class can serve several lists.
 */
#include "ui/lists/GainCell.h"

#include "model/Controller.h"
#include "qlw/utility/SignedText.h"

namespace vxm
{
GainCell::GainCell (Controller* controllerToUse, int listSource)
    : ValueCell (controllerToUse, Box::fixedWidth), source (listSource)
{
    input.setRange (-24.0f, 6.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (0.01f);
    input.getValue = [this] { return (float) controller->getGain (boundRow, source); };
    input.setValue = [this] (float decibels) { controller->setGain (boundRow, source, (double) decibels); };
    input.textFromValue = textFromGain;
    input.valueFromText = gainFromText;
}

juce::String GainCell::textFromGain (float decibels)
{
    return qlw::signedWithDecimals (decibels, 1, true) + "dB";
}

// Keeps digits, points and minus signs, so "-6.5dB" reads as -6.5; text without digits gives 0.
float GainCell::gainFromText (const juce::String& text)
{
    return text.retainCharacters (".01234567890-").getFloatValue();
}

} // namespace vxm
