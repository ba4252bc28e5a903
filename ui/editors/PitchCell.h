#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** The pitch of one pitch row, or with row -1 of the selection, as a scrubbable
    number of semitones from the unshifted note 60. */
class PitchCell : public juce::Component
{
public:
    explicit PitchCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    static juce::String textFromPitch (float noteNumber);
    static float pitchFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { false, 0, false };
};

} // namespace vxm
