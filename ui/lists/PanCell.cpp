/*
 * Binds a value cell to a row's pan and converts between pan and text such as "25R", in both
 * directions.
 */
#include "ui/lists/PanCell.h"

#include "model/Controller.h"

namespace vxm
{
PanCell::PanCell (Controller* controllerToUse) : ValueCell (controllerToUse, Box::fixedWidth)
{
    input.setRange (-1.0f, 1.0f);
    input.setDefaultValue (0.0f);
    input.setInterval (0.01f);
    input.setDragSensitivity (150.0f);
    input.getValue = [this] { return (float) controller->getPan (boundRow); };
    input.setValue = [this] (float pan) { controller->setPan (boundRow, (double) pan); };
    input.textFromValue = textFromPan;
    input.valueFromText = panFromText;
}

juce::String PanCell::textFromPan (float pan)
{
    if (pan == 0.0f)
        return "C";
    // One decimal is printed, then the point and that digit are cut: 0.25 becomes "25.0", then
    // "25", then "25R".
    return juce::String (std::abs (pan) * 100.0f, 1).dropLastCharacters (2) + (pan > 0.0f ? "R" : "L");
}

float PanCell::panFromText (const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.equalsIgnoreCase ("c") || text.isEmpty())
        return 0.0f;

    // The last character is taken as the side letter, so "30L" splits into 0.3 and L and gives
    // -0.3.
    const float amount = text.dropLastCharacters (1).getFloatValue() / 100.0f;
    const auto side = text.getLastCharacter();
    if (side == 'r' || side == 'R')
        return amount;
    if (side == 'l' || side == 'L')
        return -amount;
    return 0.0f;
}

} // namespace vxm
