#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** The pitch of one pitch row, or with row -1 of the selection, as a scrubbable
    number of semitones from the unshifted note 60. */
class PitchCell : public ValueCell
{
public:
    explicit PitchCell (Controller* controller);

    static juce::String textFromPitch (float noteNumber);
    static float pitchFromText (const juce::String& text);
};

} // namespace vxm
