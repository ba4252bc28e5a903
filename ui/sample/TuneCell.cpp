/*
 * Sets up a value cell for tuning: its range, its link to the controller's tune getter and
 * setters, and the conversion between semitones and text.
 */
#include "ui/sample/TuneCell.h"

#include "model/Controller.h"
#include "ui/sample/LowestSelectedValue.h"

namespace vxm
{
TuneCell::TuneCell (Controller* controllerToUse) : ValueCell (controllerToUse, Box::fitsText)
{
    input.setRange (-24.0f, 24.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (1.0f);
    bindToSampleRowOrSelection (*this, *controller, &Controller::getSampleTune, &Controller::setSampleTune,
                                &Controller::setTuneForSelectedOrAll);
    input.textFromValue = [this] (float semitones)
    {
        // A cell bound to a row always shows its number; with boundRow -1 the selected rows must
        // agree first.
        const auto shared = boundRow != -1
                            || selectedRowsShare (*controller, [this] (int row) { return controller->getSampleTune (row); });
        return shared ? textFromTune (semitones) : juce::String ("Mult.");
    };
    input.valueFromText = tuneFromText;
    input.refresh();
}

juce::String TuneCell::textFromTune (float semitones)
{
    const auto text = juce::String (semitones, 2);
    return semitones > 0.0f ? "+" + text : text;
}

float TuneCell::tuneFromText (const juce::String& text)
{
    // Reads the leading number, sign included, so "+1.50" gives 1.5; text without one gives 0.
    return text.getFloatValue();
}

} // namespace vxm
