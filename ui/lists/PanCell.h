#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** An amplitude row's pan, -1 (full left, "100L") to 1 (full right, "100R"). */
class PanCell : public ValueCell
{
public:
    explicit PanCell (Controller* controller);

    static juce::String textFromPan (float pan);
    static float panFromText (const juce::String& text);
};

} // namespace vxm
