/*
 * Shows a pitch held as a note number from 1 to 127 as semitones around 60, and sends edits to the
 * bound row or, for row -1, to the selected or all rows.
 */
#include "ui/editors/PitchCell.h"

#include "model/Controller.h"

namespace vxm
{
PitchCell::PitchCell (Controller* controllerToUse) : ValueCell (controllerToUse, Box::fitsText)
{
    input.setRange (1.0f, 127.0f);
    input.setDefaultValue (60.0f);
    input.setInterval (1.0f);
    input.getValue = [this] { return (float) controller->getPitch (boundRow); };
    input.setValue = [this] (float noteNumber)
    {
        if (boundRow == -1)
            controller->setPitchForSelectedOrAll ((double) noteNumber);
        else
            controller->setPitch (boundRow, (double) noteNumber);
    };
    input.textFromValue = textFromPitch;
    input.valueFromText = pitchFromText;
    input.refresh();
}

// 64.5 reads "+4.50", 60 reads "0.00" and 55 reads "-5.00"; pitchFromText adds the 60 back.
juce::String PitchCell::textFromPitch (float noteNumber)
{
    const auto semitones = juce::String (noteNumber - 60.0f, 2);
    return noteNumber > 60.0f ? "+" + semitones : semitones;
}

float PitchCell::pitchFromText (const juce::String& text)
{
    return text.getFloatValue() + 60.0f;
}

} // namespace vxm
