#pragma once

#include "model/SelectionModel.h"
#include "ui/lists/ValueCell.h"

namespace vxm
{
/** How far a row's envelope moves its filter (filter rows) or its pitch (pitch
    rows), -1 to 1, shown in whole percent. */
class ADSRCell : public ValueCell
{
public:
    ADSRCell (Controller* controller, SelectionModel::ListType type);

    static juce::String textFromAmount (float amount);
    /** The typed number is a percentage: "50" and "50%" both give 0.5. */
    static float amountFromText (const juce::String& text);
};

} // namespace vxm
