#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** A sample row's tuning in semitones (-24 to +24), or with row -1 the
    selection's; scrubbed, wheeled, typed, Alt-click for 0. */
class TuneCell : public juce::Component
{
public:
    explicit TuneCell (Controller* controller);

    /** Binds to the sample row at that position, -1 for the selection. No refresh:
        the input reads the row at every paint. */
    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    /** Two decimals, "+" above 0: "+1.50", "0.00", "-3.25". */
    static juce::String textFromTune (float semitones);
    static float tuneFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { false, 0, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneCell)
};

} // namespace vxm
