/*
 * Connects a value box to a filter row's cutoff; the row is looked up at each read or write, so
 * the cell can be bound to another row.
 */
#include "ui/lists/CutoffCell.h"

#include "model/Controller.h"
#include "qlw/utility/QlwShared.h"

namespace vxm
{
CutoffCell::CutoffCell (Controller* controllerToUse) : ValueCell (controllerToUse, Box::fixedWidth)
{
    input.setRange (0.0f, 140.0f);
    input.setDefaultValue (70.0f);
    input.setInterval (1.0f);
    input.getValue = [this] { return (float) controller->getFilterCutoff (boundRow); };
    input.setValue = [this] (float cutoff) { controller->getFilterListState().setCutoff (boundRow, (double) cutoff); };
    input.textFromValue = textFromCutoff;
    input.valueFromText = cutoffFromText;
}

// One decimal in either unit: 440 Hz gives "440.0Hz" and 1500 Hz gives "1.5kHz".
juce::String CutoffCell::textFromCutoff (float cutoff)
{
    const double hz = qlw::Factories::cutoffToHz ((double) cutoff);
    if (hz < 1000.0)
        return juce::String (hz, 1) + "Hz";
    return juce::String (hz / 1000.0, 1) + "kHz";
}

// Letters and minus signs are dropped first, so "-20" reads as 20.
float CutoffCell::cutoffFromText (const juce::String& text)
{
    return text.retainCharacters (".01234567890").getFloatValue();
}

} // namespace vxm
