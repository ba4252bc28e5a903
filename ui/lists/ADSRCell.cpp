/*
 * Sets up one value box for two kinds of row: the list type given at construction picks the
 * controller calls, while text conversion is shared. Other list types get no range and no model
 * access here.
 */
#include "ui/lists/ADSRCell.h"

#include "model/Controller.h"
#include "ui/lists/PercentText.h"

namespace vxm
{
ADSRCell::ADSRCell (Controller* controllerToUse, SelectionModel::ListType type)
    : ValueCell (controllerToUse, Box::fitsText)
{
    // A step is a tenth of a percent, finer than the whole percent shown, so neighbouring amounts
    // can look alike.
    input.setInterval (0.001f);
    input.setDragSensitivity (66.0f);
    input.textFromValue = textFromAmount;
    input.valueFromText = amountFromText;

    if (type == SelectionModel::filter)
    {
        input.setRange (-1.0f, 1.0f);
        input.setDefaultValue (0.0f);
        input.getValue = [this] { return (float) controller->getFilterEnvAmount (boundRow); };
        input.setValue = [this] (float amount) { controller->setFilterEnvAmount (boundRow, (double) amount); };
        // A filter row's amount takes a longer drag: 150 pixels sweep it whole.
        input.setDragSensitivity (150.0f);
    }
    else if (type == SelectionModel::pitch)
    {
        input.setRange (-1.0f, 1.0f);
        input.setDefaultValue (0.0f);
        input.getValue = [this] { return (float) controller->getPitchEnvAmount (boundRow); };
        input.setValue = [this] (float amount) { controller->setPitchEnvAmount (boundRow, (double) amount); };
    }
}

juce::String ADSRCell::textFromAmount (float amount)
{
    return wholePercentText (amount * 100.0f);
}

// The inverse scaling of textFromAmount: "-25%" gives -0.25, and text that does not start with a
// number gives 0.
float ADSRCell::amountFromText (const juce::String& text)
{
    return text.getFloatValue() / 100.0f;
}

} // namespace vxm
