#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** The tempo a sample row's file was played at, 32 to 320 beats per minute
    (or with row -1 the selection's); stretched modes and tempo matching
    read it. Scrubbed, wheeled, typed, Alt-click for 145. */
class BPMCell : public juce::Component
{
public:
    explicit BPMCell (Controller* controller);

    /** Binds to the sample row at that position, -1 for the selection. No refresh:
        the input reads the row at every paint. */
    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    /** One decimal: "145.0". */
    static juce::String textFromBpm (float bpm);
    static float bpmFromText (const juce::String& text);

    void resized() override;

private:
    Controller* controller;
    int boundRow = -1;
    qlw::ScrubbableInput input { false, 0, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BPMCell)
};

} // namespace vxm
