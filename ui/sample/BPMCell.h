#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** The tempo a sample row's file was played at, 32 to 320 beats per minute
    (or with row -1 the selection's); stretched modes and tempo matching
    read it. Scrubbed, wheeled, typed, Alt-click for 145. */
class BPMCell : public ValueCell
{
public:
    explicit BPMCell (Controller* controller);

    /** One decimal: "145.0". */
    static juce::String textFromBpm (float bpm);
    static float bpmFromText (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BPMCell)
};

} // namespace vxm
