#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** A sample row's tuning in semitones (-24 to +24), or with row -1 the
    selection's; scrubbed, wheeled, typed, Alt-click for 0. */
class TuneCell : public ValueCell
{
public:
    explicit TuneCell (Controller* controller);

    /** Two decimals, "+" above 0: "+1.50", "0.00", "-3.25". */
    static juce::String textFromTune (float semitones);
    static float tuneFromText (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneCell)
};

} // namespace vxm
