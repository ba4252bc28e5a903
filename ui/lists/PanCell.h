#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** An amplitude row's pan, -1 (full left, "100L") to 1 (full right, "100R"). */
class PanCell : public juce::Component
{
public:
    explicit PanCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    static juce::String textFromPan (float pan);
    static float panFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { true, 50, true };
};

} // namespace vxm
