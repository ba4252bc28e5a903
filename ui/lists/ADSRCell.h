#pragma once

#include "model/SelectionModel.h"
#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** How far a row's envelope moves its filter (filter rows) or its pitch (pitch
    rows), -1 to 1, shown in whole percent. */
class ADSRCell : public juce::Component
{
public:
    ADSRCell (Controller* controller, SelectionModel::ListType type);

    void setRowId (int row) noexcept { boundRow = row; }
    void setDragSensitivity (float pixelsPerUnit) { input.setDragSensitivity (pixelsPerUnit); }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    static juce::String textFromAmount (float amount);
    /** The typed number is a percentage: "50" and "50%" both give 0.5. */
    static float amountFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { false, 0, false };
};

} // namespace vxm
