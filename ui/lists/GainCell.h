#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** A row's gain in decibels, scrubbed from -24 to +6; sample rows (source 1)
    or amplitude rows (source 2). */
class GainCell : public juce::Component
{
public:
    explicit GainCell (Controller* controller);

    void setRowId (int row) noexcept { boundRow = row; }
    void setSource (int listSource) noexcept { source = listSource; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    static juce::String textFromGain (float decibels);
    static float gainFromText (const juce::String& text);

    void resized() override;

private:
    int source = 0;
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { true, 50, true };
};

} // namespace vxm
