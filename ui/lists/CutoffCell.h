#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** A filter row's cutoff, stored as a note-like number from 0 to 140 and shown
    in hertz ("665.1Hz", "1.0kHz"). */
class CutoffCell : public juce::Component
{
public:
    explicit CutoffCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    static juce::String textFromCutoff (float cutoff);
    /** Typed text is read on the stored 0 to 140 scale, not as hertz. */
    static float cutoffFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { true, 50, true };
};

} // namespace vxm
