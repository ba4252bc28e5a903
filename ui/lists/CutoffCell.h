#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** A filter row's cutoff, stored as a note-like number from 0 to 140 and shown
    in hertz ("665.1Hz", "1.0kHz"). */
class CutoffCell : public ValueCell
{
public:
    explicit CutoffCell (Controller* controller);

    static juce::String textFromCutoff (float cutoff);
    /** Typed text is read on the stored 0 to 140 scale, not as hertz. */
    static float cutoffFromText (const juce::String& text);
};

} // namespace vxm
