#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** A row's gain in decibels, scrubbed from -24 to +6; sample rows (source 1)
    or amplitude rows (source 2). */
class GainCell : public ValueCell
{
public:
    GainCell (Controller* controller, int listSource);

    static juce::String textFromGain (float decibels);
    static float gainFromText (const juce::String& text);

private:
    const int source;
};

} // namespace vxm
