#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
/** Shades the waveform outside the markers: the part of the sample a step skips. */
class Dimmer : public juce::Component
{
public:
    Dimmer();
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dimmer)
};
} // namespace vxm
